#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceTree{VOLTARI_SOURCE_TREE};

// Every folder's layer: a folder may include its own layer and those below it, never one above.
// Within a layer the folders may include each other as long as no cycle forms. A new folder must
// be given its layer here.
const std::map<std::string, int> layers{
    {"platform", 0},
    {"shared", 1},
    {"uninstall", 1},
    {"updater/records", 2},
    {"updater/tns", 3},
    {"updater/distribution", 3},
    {"updater/dbconfig", 3},
    {"updater/core", 3},
    {"shared/widgets", 4},
    {"updater/tns/ui", 4},
    {"updater/dbconfig/ui", 4},
    {"updater/core/ui", 4},
    {"launcher", 5},
    {"updater", 5},
    {"updater/agent", 5},
};

std::string folderOf(const fs::path& file)
{
    return fs::relative(file.parent_path(), sourceTree).generic_string();
}

// Where a quoted include leads, searched as the build does: beside the file, then from the
// updater's folder, then from the source tree.
std::optional<fs::path> resolve(const fs::path& file, const std::string& include)
{
    for (const fs::path& base : {file.parent_path(), sourceTree / "updater", sourceTree}) {
        if (fs::is_regular_file(base / include)) {
            return fs::canonical(base / include);
        }
    }
    return std::nullopt;
}

using Graph = std::map<std::string, std::set<std::string>>;

// Folder -> folders it includes, with one include line that shows each edge.
Graph includeGraph(std::map<std::pair<std::string, std::string>, std::string>& example)
{
    const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    Graph graph;
    for (const auto& entry : fs::recursive_directory_iterator(sourceTree)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h")) {
            continue;
        }
        const std::string from = folderOf(file);
        graph[from];
        std::ifstream in(file);
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, match, quoted)) {
                continue;
            }
            const std::optional<fs::path> target = resolve(file, match[1].str());
            if (!target) {
                continue;
            }
            const std::string to = folderOf(*target);
            if (to != from) {
                graph[from].insert(to);
                example.try_emplace({from, to}, file.filename().string() + ": " + line);
            }
        }
    }
    return graph;
}

// A cycle through the graph, as the folders along it; empty when there is none.
std::vector<std::string> findCycle(const Graph& graph)
{
    enum class Mark { none, open, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    const std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
        marks[folder] = Mark::open;
        path.push_back(folder);
        for (const std::string& next : graph.at(folder)) {
            if (marks[next] == Mark::open) {
                cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                cycle.push_back(next);
                return true;
            }
            if (marks[next] == Mark::none && graph.contains(next) && visit(next)) {
                return true;
            }
        }
        path.pop_back();
        marks[folder] = Mark::done;
        return false;
    };
    for (const auto& [folder, _] : graph) {
        if (marks[folder] == Mark::none && visit(folder)) {
            break;
        }
    }
    return cycle;
}

TEST(IncludeLayout, IncludesRunDownTheLayersAndNoFoldersIncludeEachOther)
{
    std::map<std::pair<std::string, std::string>, std::string> example;
    const Graph graph = includeGraph(example);
    ASSERT_GT(graph.size(), 5u) << "no sources found under " << sourceTree;
    for (const auto& [from, targets] : graph) {
        ASSERT_TRUE(layers.contains(from)) << "folder without a layer: " << from;
        for (const std::string& to : targets) {
            ASSERT_TRUE(layers.contains(to)) << "folder without a layer: " << to;
            EXPECT_GE(layers.at(from), layers.at(to))
                << from << " includes the higher " << to << " (" << example.at({from, to}) << ")";
        }
    }
    const std::vector<std::string> cycle = findCycle(graph);
    std::string shown;
    for (std::size_t i = 0; i + 1 < cycle.size(); ++i) {
        shown +=
            cycle[i] + " -> " + cycle[i + 1] + " (" + example.at({cycle[i], cycle[i + 1]}) + ")\n";
    }
    EXPECT_TRUE(cycle.empty()) << "folders that include each other:\n" << shown;
}

} // namespace
