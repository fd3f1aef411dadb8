// Runs of smooth knots become Hobby curves kept above y = 0; a closed profile borrows knots across
// its period so that its ends join smoothly.
#include "tessaron/curves/Knot.h"

#include "tessaron/curves/HobbySplines.h"

#include <cmath>

namespace ts {

namespace {

// Splits a sequence of knots at its corners and appends cubic curves for the stretches between
// them. One pass gathers points into a run that starts at the last corner; the next corner, or the
// final knot, flushes it through the Hobby solver. The corner then opens the next run, and its
// outgoing direction becomes that run's start direction.
bool present(const Point& d)
{
    return !(std::fabs(d.x) < 1e-5 && std::fabs(d.y) < 1e-5);
}

// The Hobby curves of the run without the first `front` and the last `back` of them.
void appendRun(const std::vector<Point>& run, const Point& start, const Point& end, size_t front, size_t back,
               std::vector<Curve>& out)
{
    std::vector<Curve> curves;
    hobbySplines(run, curves, false, start, end, true);
    // Without a curve left between the trimmed ends, the two iterators below would cross.
    if (curves.size() <= front + back)
        return;
    out.insert(out.end(), curves.begin() + long(front), curves.end() - long(back));
}

} // namespace

void Knot::processKnots(const std::vector<Knot>& knots, std::vector<Curve>& out, bool closed)
{
    const size_t n = knots.size();
    if (n < 2)
        return;
    const double period = knots.back().point.x;
    std::vector<Point> run;
    run.reserve(n + 1);
    Point startDir;
    size_t lastCorner = 0, borrowed = 0;
    for (size_t i = 0; i < n; ++i) {
        const Knot& k = knots[i];
        if (k.smooth) {
            if (i == 0) {
                if (present(k.outgoing)) {
                    startDir = k.outgoing;
                } else if (closed) {
                    // The last knot repeats the first one period later, so the neighbours before
                    // the start are n - 2 and n - 3, not n - 1.
                    if (n >= 3)
                        run.emplace_back(knots[n - 3].point.x - period, knots[n - 3].point.y);
                    run.emplace_back(knots[n - 2].point.x - period, knots[n - 2].point.y);
                    borrowed = run.size();
                }
            }
            run.push_back(k.point);
            if (i + 1 < n)
                continue;
            Point endDir;
            size_t appended = 0;
            if (present(k.incoming)) {
                endDir = k.incoming;
            } else if (closed) {
                run.emplace_back(knots[1].point.x + period, knots[1].point.y);
                ++appended;
                if (n >= 3) {
                    run.emplace_back(knots[2].point.x + period, knots[2].point.y);
                    ++appended;
                }
            }
            appendRun(run, startDir, endDir, borrowed, appended, out);
            return;
        }
        // Corners 2 and 3 without directions give a straight curve; corners 2 and 5 give a run
        // through 3 and 4. Borrowed points rule out the shortcut, since they must shape the first
        // curve.
        if (i - lastCorner <= 1 && borrowed == 0 && !present(startDir) && !present(k.incoming)) {
            if (i > lastCorner)
                out.emplace_back(knots[lastCorner].point, k.point);
        } else {
            run.push_back(k.point);
            appendRun(run, startDir, k.incoming, borrowed, 0, out);
            borrowed = 0;
        }
        run.assign(1, k.point);
        startDir = k.outgoing;
        lastCorner = i;
    }
}

} // namespace ts
