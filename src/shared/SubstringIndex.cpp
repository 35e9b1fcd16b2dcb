#include "SubstringIndex.h"

#include <algorithm>

namespace {

bool characterBefore(const std::pair<char16_t, int>& edge, char16_t c)
{
    return edge.first < c;
}

} // namespace

TSubstringIndex::TSubstringIndex()
    : fStates(1)
{}

void TSubstringIndex::append(QStringView text)
{
    for (const QChar c : text) {
        extend(c.unicode());
    }
}

bool TSubstringIndex::contains(QStringView text) const
{
    int state = 0;
    for (const QChar c : text) {
        state = next(state, c.unicode());
        if (state < 0) {
            return false;
        }
    }
    return true;
}

int TSubstringIndex::next(int state, char16_t c) const
{
    const auto& edges = fStates[static_cast<std::size_t>(state)].edges;
    const auto at = std::lower_bound(edges.begin(), edges.end(), c, characterBefore);
    return at != edges.end() && at->first == c ? at->second : -1;
}

void TSubstringIndex::setEdge(int state, char16_t c, int target)
{
    auto& edges = fStates[static_cast<std::size_t>(state)].edges;
    const auto at = std::lower_bound(edges.begin(), edges.end(), c, characterBefore);
    if (at != edges.end() && at->first == c) {
        at->second = target;
    } else {
        edges.insert(at, {c, target});
    }
}

void TSubstringIndex::extend(char16_t c)
{
    const auto at = [this](int state) -> State& {
        return fStates[static_cast<std::size_t>(state)];
    };
    const int current = static_cast<int>(fStates.size());
    fStates.push_back(State{at(fLast).length + 1, 0, {}});
    int state = fLast;
    while (state >= 0 && next(state, c) < 0) {
        setEdge(state, c, current);
        state = at(state).link;
    }
    if (state >= 0) {
        const int target = next(state, c);
        if (at(state).length + 1 == at(target).length) {
            at(current).link = target;
        } else {
            // The target also stands for longer strings that do not end here: split it.
            const int clone = static_cast<int>(fStates.size());
            State copy = at(target);
            copy.length = at(state).length + 1;
            fStates.push_back(std::move(copy));
            while (state >= 0 && next(state, c) == target) {
                setEdge(state, c, clone);
                state = at(state).link;
            }
            at(target).link = clone;
            at(current).link = clone;
        }
    }
    fLast = current;
}
