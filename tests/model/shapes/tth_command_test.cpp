// Hinting command lines: every command code through its text and back, the kinds table, and the
// lines the reader drops or reads in its own way.
#include "model/layer/ovtthcommand.h"

#include <gtest/gtest.h>

namespace {

// Fills the fields directly without checking them, so tests can also build commands that verify
// must refuse.
ovTTHCommand make(int code, QStringList points, QList<QVariant> params)
{
    ovTTHCommand c;
    c.code = code;
    c.point_names = points;
    c.parameters = params;
    return c;
}

TEST(TthCommand, EveryCodeWritesItsLineAndReadsBack)
{
    // The line is both what the command must write and what the reader gets. In the alignment
    // parameter -1 writes no word, 0 writes round, 1 left, 2 right and 3 center. Final deltas hold
    // a size range and two shifts, and a shift of 0 is left out of the line when the other is set,
    // so {9, 12, 0, -4} ends in "9-12 -4".
    struct Case {
        ovTTHCommand command;
        const char* line;
    } cases[] = {
        {make(1, {"a"}, {"cap height"}), "alignt a \"cap height\""},
        {make(2, {"b"}, {"base"}), "alignb b base"},
        {make(3, {"a", "b"}, {"X1", 0}), "singleh a, b X1 round"},
        {make(4, {"a", "b"}, {".round", -1}), "singlev a, b .round"},
        {make(5, {"a", "b"}, {".none"}), "doubleh a, b .none"},
        {make(6, {"p-1", "b"}, {"Y 2"}), "doublev \"p-1\", b \"Y 2\""},
        {make(7, {"lsb"}, {1}), "alignh lsb left"},
        {make(8, {"a"}, {3}), "alignv a center"},
        {make(13, {"a", "b", "c"}, {2}), "interpolateh a b, c right"},
        {make(14, {"a", "b", "c"}, {-1}), "interpolatev a b, c"},
        {make(15, {"a", "rsb"}, {"X1"}), "smarth a, rsb X1"},
        {make(16, {"a", "b"}, {"Y1"}), "smartv a, b Y1"},
        {make(20, {"a"}, {9, 12, -2}), "mdeltah a 9-12 -2"},
        {make(21, {"a"}, {10, 10, 1}), "mdeltav a 10-10 1"},
        {make(22, {"a"}, {9, 12, 3, 0}), "fdeltah a 9-12 3"},
        {make(23, {"a"}, {9, 12, 0, -4}), "fdeltav a 9-12 -4"},
        {make(22, {"a"}, {9, 12, 3, -4}), "fdelta a 9-12 3, -4"},
        {make(23, {"a"}, {9, 12, 0, 0}), "fdeltav a 9-12 0"},
    };
    for (const Case& k : cases) {
        // Checked first because an invalid command writes an empty line, which would hide the real
        // cause.
        ASSERT_TRUE(k.command.verify()) << k.line;
        EXPECT_EQ(k.command.toString(), QString::fromUtf8(k.line));
        ovTTHCommand back;
        ASSERT_TRUE(back.fromString(QString::fromUtf8(k.line))) << k.line;
        EXPECT_EQ(back.point_names, k.command.point_names) << k.line;
        // Final deltas read their code back from the shifts' keyword.
        EXPECT_EQ(back.toString(), QString::fromUtf8(k.line));
        // The codes of final deltas are not compared here; for them the points and the rewritten
        // line have to be enough.
        if (!k.command.isFinal())
            EXPECT_EQ(back.code, k.command.code) << k.line;
    }
    EXPECT_EQ(make(8, {"a"}, {7}).toString(), QStringLiteral("alignv a round")) << "past 4 writes as round";
    // Names the reader would split or lose are quoted, so the line reads back to the same command.
    for (const ovTTHCommand& c : {make(1, {"a"}, {""}), make(5, {"a\u00a0b", "c"}, {"X"})}) {
        // An empty zone name without quotes would leave the line one token short. The reader also
        // takes a no-break space as a separator, so an unquoted name holding one would fall into
        // two.
        ovTTHCommand back;
        ASSERT_TRUE(back.fromString(c.toString())) << c.toString().toStdString();
        EXPECT_EQ(back.point_names, c.point_names);
        EXPECT_EQ(back.parameters, c.parameters);
    }
}

TEST(TthCommand, KindsFollowTheTable)
{
    // What the code alone must answer. In zone and stem, 0 is the index of the parameter holding
    // the name and -1 means the command has none. Codes 10, 18 and 24 take neither points nor
    // parameters.
    struct Row {
        int code, points, params, zone, stem;
        bool align, delta, final, vertical;
    } rows[] = {
        {1, 1, 1, 0, -1, true, false, false, true},     {2, 1, 1, 0, -1, true, false, false, true},
        {3, 2, 2, -1, 0, false, false, false, false},   {4, 2, 2, -1, 0, false, false, false, true},
        {5, 2, 1, -1, 0, false, false, false, false},   {6, 2, 1, -1, 0, false, false, false, true},
        {7, 1, 1, -1, -1, true, false, false, false},   {8, 1, 1, -1, -1, true, false, false, true},
        {10, 0, 0, -1, -1, false, false, false, false}, {13, 3, 1, -1, -1, false, false, false, false},
        {14, 3, 1, -1, -1, false, false, false, true},  {15, 2, 1, -1, 0, false, false, false, false},
        {16, 2, 1, -1, 0, false, false, false, true},   {18, 0, 0, -1, -1, false, false, false, false},
        {20, 1, 3, -1, -1, false, true, false, false},  {21, 1, 3, -1, -1, false, true, false, true},
        {22, 1, 4, -1, -1, false, true, true, false},   {23, 1, 4, -1, -1, false, true, true, true},
        {24, 0, 0, -1, -1, false, false, false, false},
    };
    for (const Row& r : rows) {
        ovTTHCommand c;
        // Only the code is set, so the answers cannot come from the points or parameters, which
        // stay empty.
        c.code = r.code;
        EXPECT_EQ(c.nodesCount(), r.points) << r.code;
        EXPECT_EQ(c.parametersCount(), r.params) << r.code;
        EXPECT_EQ(c.zoneIndex(), r.zone) << r.code;
        EXPECT_EQ(c.stemIndex(), r.stem) << r.code;
        EXPECT_EQ(c.isAlign(), r.align) << r.code;
        EXPECT_EQ(c.isDelta(), r.delta) << r.code;
        EXPECT_EQ(c.isFinal(), r.final) << r.code;
        EXPECT_EQ(c.isVertical(), r.vertical) << r.code;
    }
    // A command that needs no points or parameters is valid without them, while code 3 needs two
    // points and is refused with one.
    EXPECT_TRUE(make(10, {}, {}).verify());
    EXPECT_FALSE(make(3, {"a"}, {"X", 0}).verify());
    EXPECT_TRUE(make(3, {"a"}, {"X", 0}).toString().isEmpty()) << "an invalid command writes nothing";
}

TEST(TthCommand, ReaderEdgeCases)
{
    // code, points and params count only where ok is true. A single size stands for both ends of
    // the range, so "12 2" reads as {12, 12, 2}. One shift after fdelta goes into the first place
    // and after fdeltav into the second, while two shifts fill both places under either word. A #
    // inside quotes belongs to the name, and words after the last expected one are ignored.
    struct Case {
        const char* line;
        bool ok;
        int code;
        QStringList points;
        QList<QVariant> params;
    } cases[] = {
        {"", false, 0, {}, {}},
        {"# only a comment", false, 0, {}, {}},
        {"Alignt a base", false, 0, {}, {}},                       // keywords are case-sensitive
        {"alignt a", false, 0, {}, {}},                            // too few tokens
        {"alignh a", true, 7, {"a"}, {-1}},                        // no alignment
        {"alignh a sideways", true, 7, {"a"}, {-1}},               // an unknown word
        {"singleh a,b X1 left extra", true, 3, {"a", "b"}, {"X1", 1}},
        {"alignt \"a#1\" \"top, zone\" # comment", true, 1, {"a#1"}, {"top, zone"}},
        {"alignt a \"open zone", true, 1, {"a"}, {"open zone"}},   // an unclosed quote runs on
        {"alignt \"\" base", true, 1, {""}, {"base"}},
        {"mdeltav a 12 2", true, 21, {"a"}, {12, 12, 2}},          // one size
        {"mdeltav a 0-12 2", false, 0, {}, {}},                    // sizes are not 0
        {"mdeltav a x-12 2", false, 0, {}, {}},
        {"mdeltav a 9-12 q", true, 21, {"a"}, {9, 12, 0}},         // a bad shift reads as 0
        {"fdelta a 9-12 5", true, 22, {"a"}, {9, 12, 5, 0}},
        {"fdeltav a 9-12 5", true, 23, {"a"}, {9, 12, 0, 5}},
        {"fdeltav a 9-12 5 6", true, 23, {"a"}, {9, 12, 5, 6}},
        {"interpolatev\ta\u00a0b , c double", true, 14, {"a", "b", "c"}, {4}},
    };
    for (const Case& k : cases) {
        ovTTHCommand c;
        const bool ok = c.fromString(QString::fromUtf8(k.line));
        EXPECT_EQ(ok, k.ok) << k.line;
        // A wrong result has already been reported above. The fields are compared only when the
        // line was accepted and should have been.
        if (!ok || !k.ok)
            continue;
        EXPECT_EQ(c.code, k.code) << k.line;
        EXPECT_EQ(c.point_names, k.points) << k.line;
        // The loop below stops at the end of the shorter list, so without this check a missing
        // parameter would go unnoticed.
        EXPECT_EQ(c.parameters.size(), k.params.size()) << k.line;
        for (int i = 0; i < k.params.size() && i < c.parameters.size(); ++i)
            EXPECT_EQ(c.parameters[i].toString(), k.params[i].toString()) << k.line << " #" << i;
    }
}

} // namespace
