// The multi-axis interpolator: locations, lazy values, factors, and instances compared with
// python3-mutatormath everywhere and with fontTools' VariationModel inside the master range.
#include "tessaron/variation/mutator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace mutatorNS;

namespace {

// Gives every listed axis a single value rather than a pair. An axis listed twice keeps the later
// value, because each entry is assigned through operator[].
Location loc(std::initializer_list<std::pair<int, double>> values)
{
    Location l;
    for (const auto& v : values)
        l[v.first] = CoordD(Value(v.second));
    return l;
}

// Maps each delta to its factor at l. The key is the delta's x rounded to an integer, so a test
// must choose masters whose deltas differ there: two with the same rounded x would leave one
// entry. A delta that gets no factor is absent from the map, and `.at()` on it throws.
std::map<int, double> factorsAt(Mutator<QPointF>& m, Location l, bool onAxisOnly = false)
{
    m._collectAxisPoints();
    std::vector<Factor<QPointF>> f;
    m.getFactors(f, l, onAxisOnly);
    std::map<int, double> out;
    // Deltas are told apart by the x of their value.
    for (const Factor<QPointF>& x : f)
        out[int(std::lround(x.math->compute().x()))] = x.factor;
    return out;
}

} // namespace

TEST(InterpolationLocations, DifferencesAxesAndTuples)
{
    Location a = loc({{1, 0.5}});
    // The difference keeps the axes of the left operand only: axis 2 exists just on the right and
    // is dropped, and axis 1 gives 0.5 - 0.2 = 0.3.
    const Location d = a - loc({{1, 0.2}, {2, 0.7}});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(d.at(1).x.value, 0.3);
    Location pair;
    pair[1] = CoordD(Value(0.4), Value(0.6));
    // A single value is subtracted from both members of a pair, so y becomes 0.6 - 0.4 = 0.2,
    // which floating point reaches only approximately.
    const Location pd = pair - loc({{1, 0.4}});
    EXPECT_EQ(pd.at(1).dim, 2);
    EXPECT_NEAR(pd.at(1).y.value, 0.2, 1e-15);
    Location same;
    same[1] = CoordD(Value(0.5), Value(0.5));
    // Equal members collapse to one value in the result: (0.5, 0.5) less 0.2 comes back with dim
    // 1, not as a pair.
    EXPECT_EQ((same - loc({{1, 0.2}})).at(1).dim, 1);

    int axis = 0;
    // Three answers are told apart: -1 at the origin, 1 with exactly one axis away from zero, 0
    // with several. Coordinates as small as 1e-8 count as zero, so the second call still reports
    // axis 1.
    EXPECT_EQ(loc({{1, 1e-8}, {2, 0}}).isOnAxis(), -1);
    EXPECT_EQ(loc({{1, 0.5}, {2, 1e-9}}).isOnAxis(&axis), 1);
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(loc({{1, 0.5}, {2, 0.5}}).isOnAxis(), 0);
    // The bound is inclusive: a coordinate of exactly floatN_EPSILON survives strip(), while 1e-7,
    // just below it, is removed.
    Location eps = loc({{1, floatN_EPSILON}, {2, 1e-7}});
    eps.strip();
    EXPECT_EQ(eps.size(), 1u);
    EXPECT_EQ(eps.count(1), 1u);

    Location e = loc({{2, 0.3}});
    e.expand({1, 2});
    EXPECT_DOUBLE_EQ(e.at(1).x.value, 0);
    EXPECT_DOUBLE_EQ(e.at(2).x.value, 0.3);
    Location s;
    s[1] = CoordD(Value(0.2), Value(0.8));
    s[2] = CoordD(Value(0.5));
    Location h, v;
    // A pair is divided between the outputs, x to h and y to v. The single value on axis 2 has no
    // second member, yet v receives it too.
    s.split(h, v);
    EXPECT_DOUBLE_EQ(h.at(1).x.value, 0.2);
    EXPECT_DOUBLE_EQ(v.at(1).x.value, 0.8);
    EXPECT_DOUBLE_EQ(v.at(2).x.value, 0.5);

    LocationTuples t;
    t.push_back({1, CoordD(Value(0.3))});
    t.push_back({1, CoordD(Value(0.9))});
    Location ft;
    // When tuples repeat an axis the first one wins, so 0.9 is ignored. This is the opposite of
    // what plain assignment in a loop would give.
    ft.fromTuples(t);
    EXPECT_DOUBLE_EQ(ft.at(1).x.value, 0.3);
    // The lengths decide before the values do: k1 starts with 0.5 and k2 with 0.2, so comparing
    // values first would put k2 ahead.
    LocationTuples k1 = loc({{1, 0.5}}).asTuples(), k2 = s.asTuples();
    EXPECT_TRUE(k1 < k2) << "fewer tuples first";
    Location p5;
    p5[1] = CoordD(Value(0.5), Value(0.7));
    EXPECT_FALSE(k1 < p5.asTuples() || p5.asTuples() < k1) << "pairs are keyed by x alone";

    // A default Value holds no number and must sort behind every real one, zero included.
    std::vector<Value> vs{Value(), Value(1.0), Value(0.0)};
    std::sort(vs.begin(), vs.end());
    EXPECT_EQ(vs, (std::vector<Value>{Value(0.0), Value(1.0), Value()}));
}

TEST(LazyValues, ScalingComputingAndSharing)
{
    MathObject<QPointF> none;
    EXPECT_EQ(none.compute(), QPointF(0, 0));
    EXPECT_EQ((none * 3).opCode, op_None);
    MathObject<QPointF> v(QPointF(2, 4));
    // The factor is 1e-7 above 1, inside the 2^-23 limit of about 1.19e-7. The check compares the
    // shared pointers, not the points, so it fails if an equal copy is made.
    const MathObject<QPointF> near1 = v * 1.0000001;
    EXPECT_EQ(near1.data.value, v.data.value) << "a scale within 2^-23 of 1 shares the value";
    EXPECT_EQ((v * 0.5).compute(), QPointF(1, 2));
    const MathObject<QPointF> diff(MathObject<QPointF>(QPointF(1, 1)), op_Sub, MathObject<QPointF>(QPointF(0.5, 0)));
    // Scaling an operation wraps it in a new op_Mul node and leaves the subtraction intact as its
    // left child. Computed, (1, 1) - (0.5, 0) = (0.5, 1), and twice that is (1, 2).
    const MathObject<QPointF> scaled = diff * 2;
    EXPECT_EQ(scaled.opCode, op_Mul);
    EXPECT_EQ(scaled.left->opCode, op_Sub);
    EXPECT_EQ(scaled.compute(), QPointF(1, 2));
    EXPECT_EQ(MathObject<QPointF>::factorOf(3).compute(), QPointF(0, 0));

    // The sum refers to v's value from both operands. Copying it adds two references, so the copy
    // has operand nodes of its own but shares the stored points. It must therefore still compute
    // (2, 4) + (2, 4) = (4, 8) after the first tree is deleted.
    auto* copy = new MathObject<QPointF>(MathObject<QPointF>(v, op_Add, v));
    const long before = v.data.value.use_count();
    MathObject<QPointF> second(*copy);
    EXPECT_EQ(v.data.value.use_count(), before + 2);
    delete copy;
    EXPECT_EQ(second.compute(), QPointF(4, 8));
}

TEST(Mutator, FactorsOnOneAxis)
{
    std::vector<InputData<QPointF>> in{{loc({{1, 0}}), MathObject<QPointF>(QPointF(0, 0))},
                                       {loc({{1, 1}}), MathObject<QPointF>(QPointF(100, 0))}};
    Mutator<QPointF> m;
    buildMutator(in, m);
    // The master at 0 has the value 0, so the other master's delta is 100 and serves as the key.
    // Outside the masters the factor goes on linearly: 2 at location 2, -1 at location -1.
    EXPECT_DOUBLE_EQ(factorsAt(m, loc({{1, 0.5}})).at(100), 0.5);
    EXPECT_DOUBLE_EQ(factorsAt(m, loc({{1, 2}})).at(100), 2);
    EXPECT_DOUBLE_EQ(factorsAt(m, loc({{1, -1}})).at(100), -1);
    // A location a hair beyond a master must not snap to it: the factor keeps the extra 1e-8, far
    // more than EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(factorsAt(m, loc({{1, 1 + 1e-8}})).at(100), 1 + 1e-8);
    EXPECT_EQ(m.makeInstance(loc({{1, 0.25}})), QPointF(25, 0));
}

TEST(Mutator, BilinearCornersAndOnAxisOnly)
{
    // Values tell the deltas apart: A 100, B 10, C keeps what A and B do not give.
    std::vector<InputData<QPointF>> in{{loc({{1, 0}, {2, 0}}), MathObject<QPointF>(QPointF(0, 0))},
                                       {loc({{1, 1}, {2, 0}}), MathObject<QPointF>(QPointF(100, 0))},
                                       {loc({{1, 0}, {2, 1}}), MathObject<QPointF>(QPointF(10, 0))},
                                       {loc({{1, 1}, {2, 1}}), MathObject<QPointF>(QPointF(1110, 0))}};
    Mutator<QPointF> m;
    buildMutator(in, m);
    std::map<int, LimitsData> limits;
    std::vector<Location> locations;
    m.collectLocations(locations);
    // 0.5 lies between the master coordinates 0 and 1, which become the lower and upper limits. No
    // master sits at 0.5 itself, so match stays empty.
    Mutator<QPointF>::getLimits(limits, locations, loc({{1, 0.5}, {2, 0.5}}));
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_DOUBLE_EQ(limits[1].lower.value, 0);
    EXPECT_TRUE(limits[1].match.isNone);
    EXPECT_DOUBLE_EQ(limits[1].upper.value, 1);

    // The corner master's delta is 1110 - 100 - 10 = 1000, hence the key. Its factor is the
    // product of the two axis factors: 0.5 * 0.5 = 0.25 here, 2 * 2 = 4 outside the masters, and 1
    // * 0.5 = 0.5 on the edge.
    auto f = factorsAt(m, loc({{1, 0.5}, {2, 0.5}}));
    EXPECT_DOUBLE_EQ(f.at(100), 0.5);
    EXPECT_DOUBLE_EQ(f.at(10), 0.5);
    EXPECT_DOUBLE_EQ(f.at(1000), 0.25);
    f = factorsAt(m, loc({{1, 2}, {2, 2}}));
    EXPECT_DOUBLE_EQ(f.at(100), 2);
    EXPECT_DOUBLE_EQ(f.at(1000), 4);
    f = factorsAt(m, loc({{1, 1}, {2, 0.5}}));
    EXPECT_DOUBLE_EQ(f.at(100), 1);
    EXPECT_DOUBLE_EQ(f.at(1000), 0.5);
    // With onAxisOnly the corner's delta gets no entry at all, so the check counts keys instead of
    // looking for a zero factor.
    EXPECT_EQ(factorsAt(m, loc({{1, 0.5}, {2, 0.5}}), true).count(1000), 0u);
}

namespace {

struct OracleCase {
    const char* name;
    // Off-axis masters take factors over every axis here, as in mutatormath; VariationModel's
    // regions span only the axes a master leaves the default on, so sparse off-axis sets differ.
    bool variationModel;
    // The master at the origin need not come first: the case with both sides lists -1 before 0.
    std::vector<std::pair<std::map<int, double>, QPointF>> masters;
    std::vector<std::map<int, std::pair<double, double>>> queries; // equal pair: a single value
};

// Case names are not written, so results can be matched to cases and queries by position alone;
// the order of both arrays must stay as it is in `cases`.
std::string json(const std::vector<OracleCase>& cases)
{
    std::ostringstream o;
    // Seventeen significant digits carry every double through text unchanged; the stream's default
    // of six would not.
    o.precision(17);
    o << "[";
    for (size_t c = 0; c < cases.size(); ++c) {
        o << (c ? "," : "") << "{\"masters\":[";
        for (size_t i = 0; i < cases[c].masters.size(); ++i) {
            o << (i ? "," : "") << "{\"loc\":{";
            size_t k = 0;
            for (const auto& a : cases[c].masters[i].first)
                o << (k++ ? "," : "") << '"' << a.first << "\":" << a.second;
            o << "},\"value\":[" << cases[c].masters[i].second.x() << "," << cases[c].masters[i].second.y() << "]}";
        }
        o << "],\"queries\":[";
        for (size_t q = 0; q < cases[c].queries.size(); ++q) {
            o << (q ? "," : "") << "{";
            size_t k = 0;
            for (const auto& a : cases[c].queries[q]) {
                o << (k++ ? "," : "") << '"' << a.first << "\":";
                // Equal members mean a single value: s(0.5) is written as 0.5, {0.2, 0.7} as
                // [0.2,0.7]. The test below applies the same rule when it builds its CoordD, and
                // the two have to agree for both sides to answer the same query.
                if (a.second.first == a.second.second)
                    o << a.second.first;
                else
                    o << "[" << a.second.first << "," << a.second.second << "]";
            }
            o << "}";
        }
        o << "]}";
    }
    o << "]";
    return o.str();
}

std::pair<double, double> s(double v) { return {v, v}; }

} // namespace

TEST(Mutator, InstancesEqualMutatorMathAndVariationModel)
{
    const std::vector<OracleCase> cases = {
        {"one axis, two masters", true,
         {{{{1, 0.0}}, QPointF(100, 200)}, {{{1, 1.0}}, QPointF(300, 250)}},
         {{{1, s(0.5)}}, {{1, s(2)}}, {{1, s(-1)}}, {{1, s(1)}}, {{1, {0.2, 0.7}}}}},
        {"one axis, both sides", true,
         {{{{1, -1.0}}, QPointF(50, 10)}, {{{1, 0.0}}, QPointF(100, 20)}, {{{1, 1.0}}, QPointF(400, 90)}},
         {{{1, s(0.5)}}, {{1, s(-0.5)}}, {{1, s(2)}}, {{1, s(-2)}}}},
        {"one axis, intermediate master", true,
         {{{{1, 0.0}}, QPointF(0, 0)}, {{{1, 0.5}}, QPointF(80, 10)}, {{{1, 1.0}}, QPointF(100, 40)}},
         {{{1, s(0.25)}}, {{1, s(0.75)}}, {{1, s(1.5)}}, {{1, s(0.5)}}}},
        {"two axes, on-axis masters only", true,
         {{{{1, 0.0}, {2, 0.0}}, QPointF(10, 10)}, {{{1, 1.0}, {2, 0.0}}, QPointF(110, 10)},
          {{{1, 0.0}, {2, 1.0}}, QPointF(10, 60)}},
         {{{1, s(0.5)}, {2, s(0.5)}}, {{1, s(1)}, {2, s(1)}}, {{1, s(-0.5)}, {2, s(0.3)}}}},
        {"two axes, full grid", true,
         {{{{1, 0.0}, {2, 0.0}}, QPointF(0, 0)}, {{{1, 1.0}, {2, 0.0}}, QPointF(100, 0)},
          {{{1, 0.0}, {2, 1.0}}, QPointF(0, 100)}, {{{1, 1.0}, {2, 1.0}}, QPointF(150, 170)}},
         {{{1, s(0.5)}, {2, s(0.5)}}, {{1, s(0.25)}, {2, s(0.75)}}, {{1, s(1)}, {2, s(0.5)}},
          {{1, s(2)}, {2, s(2)}}, {{1, {0.2, 0.8}}, {2, s(0.5)}}, {{1, s(1.5)}, {2, s(0.25)}}}},
        {"three axes, one off-axis master", false,
         {{{{1, 0.0}, {2, 0.0}, {3, 0.0}}, QPointF(0, 0)}, {{{1, 1.0}, {2, 0.0}, {3, 0.0}}, QPointF(100, 5)},
          {{{1, 0.0}, {2, 1.0}, {3, 0.0}}, QPointF(7, 100)}, {{{1, 0.0}, {2, 0.0}, {3, 1.0}}, QPointF(30, 30)},
          {{{1, 1.0}, {2, 1.0}, {3, 0.0}}, QPointF(160, 140)}},
         {{{1, s(0.5)}, {2, s(0.5)}, {3, s(0.5)}}, {{1, s(1)}, {2, s(1)}, {3, s(0)}},
          {{1, s(0.3)}, {2, s(0.9)}, {3, s(0.2)}}}},
    };
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/interpolation_oracle";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    {
        // The inner scope closes the stream, so the file is complete on disk before the script
        // reads it.
        std::ofstream f(dir + "/cases.json");
        f << json(cases);
    }
    const std::string cmd = std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR +
                            "/tools/interpolation_oracle.py < " + dir + "/cases.json > " + dir + "/out.json";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir + "/out.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    // Text that is not valid JSON parses to an empty array, so this check also catches broken
    // output before anything is indexed.
    ASSERT_EQ(size_t(all.size()), cases.size());
    size_t withModel = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<InputData<QPointF>> inputs;
        for (const auto& m : cases[c].masters) {
            Location l;
            for (const auto& a : m.first)
                l[a.first] = CoordD(Value(a.second));
            inputs.push_back({l, MathObject<QPointF>(m.second)});
        }
        Mutator<QPointF> mut;
        buildMutator(inputs, mut);
        const QJsonArray results = all[int(c)].toArray();
        for (size_t q = 0; q < cases[c].queries.size(); ++q) {
            Location l;
            for (const auto& a : cases[c].queries[q])
                l[a.first] = a.second.first == a.second.second ? CoordD(Value(a.second.first))
                                                               : CoordD(Value(a.second.first), Value(a.second.second));
            const QPointF ours = mut.makeInstance(l);
            const QJsonObject r = results[int(q)].toObject();
            const QJsonArray mm = r["mutator"].toArray();
            EXPECT_NEAR(ours.x(), mm[0].toDouble(), 1e-9) << cases[c].name << " query " << q;
            EXPECT_NEAR(ours.y(), mm[1].toDouble(), 1e-9) << cases[c].name << " query " << q;
            // A query without a model answer is compared with mutatormath only.
            if (cases[c].variationModel && r["model"].isArray()) {
                const QJsonArray vm = r["model"].toArray();
                EXPECT_NEAR(ours.x(), vm[0].toDouble(), 1e-9) << cases[c].name << " query " << q;
                EXPECT_NEAR(ours.y(), vm[1].toDouble(), 1e-9) << cases[c].name << " query " << q;
                ++withModel;
            }
        }
    }
    // Keeps the model comparison from being skipped unnoticed: the five flagged cases hold 22
    // queries, and more than ten of them must have had a model result.
    EXPECT_GT(withModel, 10u);
}
