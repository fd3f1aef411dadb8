// A layer's visual TrueType hinting program: handed out, replaced, shown as text and rebuilt from
// the interpreter's commands, zones and stems referred to by name.
#include "model/ovlayer.h"

#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Picks the stem list for the link codes in assignTthProgram(): 4, 6 and 16 ask the interpreter
// for stems(false), while 3, 5 and 15 ask for stems(true).
bool isVerticalLink(int code) { return code == 4 || code == 6 || code == 16; }

// The first final delta at or after `from` on the same first point and the same sizes.
int _find_delta(const QList<ovTTHCommand>& list, const ovTTHCommand& c, int from)
{
    for (int i = from; i < list.size(); ++i) {
        const ovTTHCommand& o = list[i];
        // Four parameters are required because the caller reads slot 2 or 3 of the match.
        if (!o.isFinal() || o.point_names.isEmpty() || c.point_names.isEmpty() || o.parameters.size() < 4)
            continue;
        if (o.point_names.front() == c.point_names.front() && o.parameters[0] == c.parameters[0] &&
            o.parameters[1] == c.parameters[1])
            return i;
    }
    return -1;
}

} // namespace

// Points into the layer's own storage, so edits change the layer directly and the pointer must not
// outlive it.
QList<ovTTHCommand>* ovLayer::tthProgram() const
{
    LayerImpl* l = d();
    return l ? &l->tthProgram : nullptr;
}

void ovLayer::setTthProgram(const QList<ovTTHCommand>& program) const
{
    if (LayerImpl* l = d())
        l->tthProgram = program;
}

QString ovLayer::getTthProgram(ts::ttInterpreter* interpreter) const
{
    LayerImpl* l = d();
    if (!l)
        return QString();
    QStringList lines;
    lines.reserve(l->tthProgram.size());
    for (const ovTTHCommand& c : l->tthProgram)
        lines << c.toString(interpreter);
    return lines.join(QLatin1Char('\n'));
}

// Fills the list passed in: first one command per interpreter command, then a pass that merges
// final deltas. The list is cleared up front, so a false return leaves it empty.
bool ovLayer::assignTthProgram(QList<ovTTHCommand>& program, ts::ttInterpreter* interpreter)
{
    program.clear();
    if (!interpreter || interpreter->commands.empty())
        return false;
    for (const ts::ttCommand* command : interpreter->commands) {
        if (!command)
            continue;
        ovTTHCommand r;
        r.code = command->code;
        // The node count follows from the code, so r.code must be set first. Missing names become
        // empty strings, which keeps point_names at exactly this length.
        const int points = r.nodesCount();
        for (int i = 0; i < points; ++i)
            r.point_names << (size_t(i) < command->names.size() ? fromStd(command->names[size_t(i)]) : QString());
        auto slot = [command](int i) { return command->param(size_t(i)); };
        switch (r.code) {
        case 1:
        case 2: {
            const std::vector<ts::Zone>& zones = interpreter->zones(r.code == 1);
            const int z = slot(1);
            // A zone index outside the list has no name to store, so the command becomes code 8
            // with parameter 0. With three zones, index 2 is the last one accepted.
            if (z < 0 || size_t(z) >= zones.size()) {
                r.code = 8;
                r.parameters << 0;
            } else {
                r.parameters << fromStd(zones[size_t(z)].name);
            }
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 15:
        case 16: {
            const int s = slot(2);
            const std::vector<ts::Stem>& stems = interpreter->stems(!isVerticalLink(r.code));
            // Negative values must be handled before the cast to size_t, which would turn them
            // into huge indices. With five stems, 4 gives the fifth name, 5 and -2 give ".round",
            // and -1 gives ".none".
            if (s == -2)
                r.parameters << QStringLiteral(".round");
            else if (s < 0)
                r.parameters << QStringLiteral(".none");
            else if (size_t(s) >= stems.size())
                r.parameters << QStringLiteral(".round");
            else
                r.parameters << fromStd(stems[size_t(s)].name);
            if (r.code == 3 || r.code == 4)
                r.parameters << slot(3);
            break;
        }
        case 20:
        case 21: r.parameters << slot(2) << slot(3) << slot(1); break;
        // Codes 22 and 23 share a four-slot layout: 22 puts its shift in slot 2, 23 in slot 3, and
        // the other slot is 0. The merge below relies on this.
        case 22: r.parameters << slot(2) << slot(3) << slot(1) << 0; break;
        case 23: r.parameters << slot(2) << slot(3) << 0 << slot(1); break;
        default:
            for (size_t i = size_t(points); i < command->params.size(); ++i)
                r.parameters << command->params[i];
            break;
        }
        program << r;
    }
    // A final delta that moves both ways is stored as one command per direction.
    for (int i = 0; i < program.size(); ++i) {
        if (!program[i].isFinal())
            continue;
        const int j = _find_delta(program, program[i], i + 1);
        if (j < 0)
            continue;
        // For example, a 22 with shift 5 followed by a matching 23 with shift -3 becomes one 22
        // ending in 5, -3.
        if (program[j].code == 23)
            program[i].parameters[3] = program[j].parameters[3];
        else
            program[i].parameters[2] = program[j].parameters[2];
        // j lies after i, so removing it leaves i valid.
        program.removeAt(j);
    }
    return true;
}
