#pragma once

#include <QStringView>
#include <utility>
#include <vector>

// Knows every substring of the text appended to it so far. Appending and asking both take time
// in proportion to the text appended or asked about, however long the text already is (an
// online suffix automaton), so a text built piece by piece can be searched after each piece
// without reading it all again.
class TSubstringIndex final {
public:
    TSubstringIndex();

    void append(QStringView text);
    bool contains(QStringView text) const;

private:
    struct State {
        int length = 0;
        int link = -1;
        // Outgoing edges ordered by character.
        std::vector<std::pair<char16_t, int>> edges;
    };

    int next(int state, char16_t c) const;
    void setEdge(int state, char16_t c, int target);
    void extend(char16_t c);

    std::vector<State> fStates;
    int fLast = 0;
};
