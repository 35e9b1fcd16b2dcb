#include "IniText.h"

namespace platform {
namespace {

std::string escape(const std::string& text, bool isName)
{
    std::string out;
    out.reserve(text.size() + 1);
    // A name that begins like a comment or a section line would be read back as one.
    if (isName && !text.empty() && (text[0] == ';' || text[0] == '#' || text[0] == '[')) {
        out += '\\';
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '=':
            out += isName ? "\\=" : "=";
            break;
        default:
            out += c;
        }
    }
    return out;
}

char unescaped(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

} // namespace

IniEntries parseIni(const std::string& text)
{
    IniEntries entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') {
            continue;
        }
        std::string name;
        std::string value;
        std::string* target = &name;
        bool separated = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                *target += unescaped(line[++i]);
            } else if (c == '=' && !separated) {
                separated = true;
                target = &value;
            } else {
                *target += c;
            }
        }
        if (separated) {
            entries.emplace_back(std::move(name), std::move(value));
        }
    }
    return entries;
}

std::string formatIni(const std::string& section, const IniEntries& entries)
{
    std::string text = "[" + section + "]\n";
    for (const auto& [name, value] : entries) {
        text += escape(name, true) + "=" + escape(value, false) + "\n";
    }
    return text;
}

} // namespace platform
