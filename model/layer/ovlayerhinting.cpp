// A layer's visual TrueType hinting program: handed out, replaced, shown as text and rebuilt from
// the interpreter's commands, zones and stems referred to by name.
#include "model/layer/ovlayer.h"

#include "model/storage/blockvalueskip.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Package.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

namespace {

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Among the link codes these three take the vertical direction; 3, 5 and 15 are the horizontal
// ones. The answer picks which stem list a link's name is looked up in.
bool isVerticalLink(int code) { return code == 4 || code == 6 || code == 16; }

// For these codes the first parameter is a stem name or one of the words .none and .round, which
// is what the rename and reassign passes rely on.
bool isLink(int code) { return (code >= 3 && code <= 6) || code == 15 || code == 16; }

std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

int _zoneIndex(bool top, const QString& name, ts::ttInterpreter* interpreter)
{
    return ts::ttInterpreter::findZone(toStd(name), interpreter->zones(top));
}

// Turns a stem name into the number kept in a link's third slot: -1 for .none, -2 for .round,
// otherwise a position in the stem list. The command must already exist, because its own direction
// selects the list.
int _stemIndex(ts::ttCommand* command, const QString& name, ts::ttInterpreter* interpreter)
{
    if (name == QLatin1String(".none"))
        return -1;
    if (name == QLatin1String(".round"))
        return -2;
    const int i = ts::ttInterpreter::findStem(toStd(name), interpreter->stems(command->isHorizontal()));
    // A name the interpreter does not know becomes -2, so the link survives as a rounded one
    // instead of being dropped.
    return i < 0 ? -2 : i;
}

// The interpreter-driven passes rewrite the program command by command; without a layer or an
// interpreter there is nothing to match against.
template <class Fn> void eachCommandWith(LayerImpl* l, const ts::ttInterpreter* interpreter, Fn fn)
{
    if (!l || !interpreter)
        return;
    // The commands are edited in place. The callback may change a command's code and parameters
    // but must not add or remove commands while the loop runs.
    for (ovTTHCommand& c : l->tthProgram)
        fn(c);
}

// A missing parameter comes back as an invalid variant, which reads as 0 or as an empty string, so
// short commands need no size checks in the callers.
QVariant parameter(const ovTTHCommand& c, int i) { return i < c.parameters.size() ? c.parameters[i] : QVariant(); }

// The first final delta at or after `from` on the same first point and the same sizes.
int _find_delta(const QList<ovTTHCommand>& list, const ovTTHCommand& c, int from)
{
    for (int i = from; i < list.size(); ++i) {
        const ovTTHCommand& o = list[i];
        // Only the candidate's parameter count is tested here; the caller must pass a command that
        // has at least its two size parameters.
        if (!o.isFinal() || o.point_names.isEmpty() || c.point_names.isEmpty() || o.parameters.size() < 4)
            continue;
        if (o.point_names.front() == c.point_names.front() && o.parameters[0] == c.parameters[0] &&
            o.parameters[1] == c.parameters[1])
            return i;
    }
    return -1;
}

// These numbers are part of the stored format, so a changed value makes existing data unreadable.
// A program is either one dictionary of command dictionaries or, under the separate lines tag, an
// array of text lines.
constexpr int kTagProgram = 86;
constexpr int kTagCommand = 87;
constexpr int kTagProgramLines = 186;
constexpr int kTagCode = -260;
constexpr int kTagPointName = -261;
// Integer and text parameters have separate tags but go into one list, so the order in which they
// are stored is the order of the parameters.
constexpr int kTagParamInt = -262;
constexpr int kTagParamStr = -263;

bool isJsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }

} // namespace

// Appends to the command it is given, so the caller passes a fresh one. Point names and parameters
// repeat their tag once per item. True means that what was read may be used, even when an unknown
// value cut the reading short without an error.
bool LayerImpl::_read_tth_command(ovTTHCommand& command, BlockReader& r)
{
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagCode: r.readValue(command.code); break;
        case kTagPointName: {
            QString name;
            r.readValueUTF8(name);
            command.point_names << name;
            break;
        }
        case kTagParamInt: {
            int v = 0;
            r.readValue(v);
            command.parameters << QVariant(v);
            break;
        }
        case kTagParamStr: {
            QString text;
            r.readValueUTF8(text);
            command.parameters << QVariant(text);
            break;
        }
        default:
            // The binary form gives a scalar no type to step over it by: the rest of the
            // command is left to the dictionary's close.
            if (!skipBlockValue(r))
                return !r.hasErrorMsg();
            break;
        }
        // Checked after each value, so that a command broken off by an error is reported as unread
        // and never joins the program.
        if (r.hasErrorMsg())
            return false;
    }
    return true;
}

// Replaces the program with the commands found in the dictionary. On an error the result is false,
// but the commands accepted before it stay in the list.
bool LayerImpl::_read_tth_dict(BlockReader& r, QList<ovTTHCommand>& program)
{
    program.clear();
    if (!r.dictOpen())
        return false;
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        if (tag == kTagCommand && r.dictOpen()) {
            ovTTHCommand c;
            const bool read = _read_tth_command(c, r);
            // Closed whether or not the command was read in full: the next tag has to be read at
            // the level of the program, not inside the command.
            r.dictClose();
            // A command that fails its check is left out by itself; the ones after it are still
            // read.
            if (read && c.verify())
                program << c;
        } else if (!skipBlockValue(r)) {
            // Without a way to step over the value the next tag cannot be found, so reading stops
            // and keeps what it has.
            break;
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}

// The result is ignored, so after a failed read the layer holds whatever commands came before the
// failure, possibly none.
void LayerImpl::_read_tth_program(BlockReader& r) { _read_tth_dict(r, tthProgram); }

// Reads the text form, one command per array item. A line that does not parse or fails its check
// is skipped and the rest is still read.
void LayerImpl::_read_tth_array(BlockReader& r)
{
    tthProgram.clear();
    if (!r.arrayOpen())
        return;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        QVariant v;
        if (!r.readVariant(v))
            break;
        // Text may arrive as raw UTF-8 bytes or as another variant type. A line consisting only of
        // digits may come as a number, and toString() gives its digits back.
        const QString line = v.type() == QVariant::ByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        ovTTHCommand c;
        if (c.fromString(line) && c.verify())
            tthProgram << c;
    }
    r.arrayClose();
}

// Writes one of two forms. A layer whose glyph belongs to a known package gets text lines; any
// other layer gets dictionaries of codes, names and parameters. An empty program writes nothing.
void LayerImpl::_write_tth_program(BlockWriter& w)
{
    if (tthProgram.isEmpty())
        return;
    const ovGlyph g(glyph);
    const bool withFont = g.isValid() && ovPackage::existing(g.tsPackage()).isValid();
    if (withFont) {
        QStringList lines;
        for (const ovTTHCommand& c : tthProgram) {
            const QString line = c.toString();
            if (!line.isEmpty())
                lines << line;
        }
        // When no command has a text form, no tag is written at all; the dictionary form is not
        // used as a substitute.
        if (lines.isEmpty())
            return;
        if (isJsonWriter(w)) {
            // Quoted one by one: the variant writer would turn a line such as "12" into a number.
            if (w.arrayCreate(kTagProgramLines, lines.size())) {
                for (const QString& line : lines)
                    w.appendString(line);
                w.arrayClose();
            }
        } else {
            QVariantList list;
            for (const QString& line : lines)
                list << line;
            w.writeVariantList(kTagProgramLines, list);
        }
        return;
    }
    w.dictCreate(kTagProgram);
    for (const ovTTHCommand& c : tthProgram) {
        w.dictCreate(kTagCommand);
        w.appendValueNoDefault(kTagCode, c.code);
        for (const QString& n : c.point_names)
            w.appendValueNoDefault(kTagPointName, n.toUtf8());
        for (const QVariant& p : c.parameters) {
            // The tag is chosen by the variant's type so that reading restores text as text. Every
            // other type is passed through toInt(), so only whole numbers survive.
            if (p.type() == QVariant::String || p.type() == QVariant::ByteArray)
                w.appendValueNoDefault(kTagParamStr, p.toString().toUtf8());
            else
                w.appendValueNoDefault(kTagParamInt, p.toInt());
        }
        w.dictClose();
    }
    w.dictClose();
}

// The layer keeps ownership. The pointer is good only until the data is replaced or reset, or the
// layer goes away; it is null when there is no layer or no data.
ts::TrueTypeData* ovLayer::ttData() const
{
    LayerImpl* l = d();
    return l ? l->ttData.get() : nullptr;
}

void ovLayer::setTTData(const ts::TrueTypeData* data) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Null drops the data, and the layer's own pointer is a no-op. Anything else is copied, so the
    // caller keeps its object, while pointers handed out earlier by ttData() become invalid.
    if (!data)
        l->ttData.reset();
    else if (l->ttData.get() != data)
        l->ttData = std::make_unique<ts::TrueTypeData>(*data);
}

void ovLayer::readTTH(BlockReader& reader) const
{
    if (LayerImpl* l = d())
        l->_read_tth_program(reader);
}

// Gives the live list, not a copy: edits through the pointer change the layer at once. Null when
// the layer is gone.
QList<ovTTHCommand>* ovLayer::tthProgram() const
{
    LayerImpl* l = d();
    return l ? &l->tthProgram : nullptr;
}

// Takes the program as it is, without checking the commands; those that fail verify() are passed
// over later, when getTthCode() builds the interpreter's commands.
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
    // A command with no text still adds an empty entry, unlike in the stored lines, so entries
    // stay in step with the commands' positions.
    for (const ovTTHCommand& c : l->tthProgram)
        lines << c.toString(interpreter);
    return lines.join(QLatin1Char('\n'));
}

// The reverse of getTthCode(): turns the interpreter's indexes back into names. The list is
// cleared before anything is checked, so without an interpreter or commands it ends up empty and
// the result is false.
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
        const int points = r.nodesCount();
        // The name list is padded with empty strings up to the number of points the code calls
        // for, so later code can index it by point.
        for (int i = 0; i < points; ++i)
            r.point_names << (size_t(i) < command->names.size() ? fromStd(command->names[size_t(i)]) : QString());
        auto slot = [command](int i) { return command->param(size_t(i)); };
        switch (r.code) {
        case 1:
        case 2: {
            const std::vector<ts::Zone>& zones = interpreter->zones(r.code == 1);
            const int z = slot(1);
            // A zone index outside the list has no name to store, so the command becomes code 8
            // with parameter 0 on the same point.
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
            // Mirrors _stemIndex(): -2 is .round and any other negative value is .none. An index
            // past the end of the list also falls back to .round, which keeps the link.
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
        // The interpreter keeps the shift in slot 1 and the two sizes in slots 2 and 3, while the
        // stored command puts the sizes first. Slots 1 to 3 holding 4, 12, 14 become parameters
        // 12, 14, 4.
        case 21: r.parameters << slot(2) << slot(3) << slot(1); break;
        // Final deltas have a place for each direction, x third and y fourth. With shift 4 and
        // sizes 12 and 14, code 22 gives 12, 14, 4, 0 and code 23 gives 12, 14, 0, 4.
        case 22: r.parameters << slot(2) << slot(3) << slot(1) << 0; break;
        case 23: r.parameters << slot(2) << slot(3) << 0 << slot(1); break;
        default:
            // The first slots hold point indexes, already stored as names, so copying starts
            // behind them.
            for (size_t i = size_t(points); i < command->params.size(); ++i)
                r.parameters << command->params[i];
            break;
        }
        // Size 0 has no pixels: such a delta does nothing and its line would not read back, so
        // the program would lose it on the next save anyway.
        if (r.isDelta() && r.parameters.size() >= 2 && (r.parameters[0].toInt() == 0 || r.parameters[1].toInt() == 0))
            continue;
        program << r;
    }
    // A final delta that moves both ways is stored as one command per direction.
    for (int i = 0; i < program.size(); ++i) {
        if (!program[i].isFinal())
            continue;
        // Searching from the next position keeps a command from matching itself, and means that
        // the match removed below always lies after i.
        const int j = _find_delta(program, program[i], i + 1);
        if (j < 0)
            continue;
        // The partner's code tells which of its two shifts is filled. 12, 14, 4, 0 joined with 12,
        // 14, 0, -3 gives 12, 14, 4, -3. The surviving command keeps its own code, 22 or 23, and
        // getTthCode() treats both alike.
        if (program[j].code == 23)
            program[i].parameters[3] = program[j].parameters[3];
        else
            program[i].parameters[2] = program[j].parameters[2];
        program.removeAt(j);
    }
    return true;
}

// Compiles the stored program into interpreter commands, turning point, zone and stem names into
// indexes. False means only that the layer, the outline or the interpreter is absent; commands
// left out do not make it fail.
bool ovLayer::getTthCode(ts::Layer* layer, ts::ttInterpreter* interpreter, QList<QPair<int, QString>>* dropped) const
{
    LayerImpl* l = d();
    if (!l || !layer || !interpreter)
        return false;
    // Comes after the checks, so a failed call leaves the interpreter's program as it was, while a
    // successful one never adds to an older program.
    interpreter->resetProgram();
    for (int index = 0; index < l->tthProgram.size(); ++index) {
        const ovTTHCommand& c = l->tthProgram[index];
        // Commands failing this check are passed over silently; the dropped list receives only
        // those with a point name that cannot be resolved.
        if (!c.verify())
            continue;
        const int points = c.nodesCount();
        std::vector<int> indexes;
        std::vector<std::string> names;
        bool resolved = true;
        for (int k = 0; k < points; ++k) {
            names.push_back(toStd(c.point_names.value(k)));
            const int i = layer->nameToIndex(names.back());
            if (i < 0) {
                // The rest of the program still compiles; the caller hears what was left out.
                if (dropped)
                    dropped->append(qMakePair(index, c.point_names.value(k)));
                resolved = false;
                break;
            }
            indexes.push_back(i);
        }
        if (!resolved)
            continue;
        // Creates a command, fills its leading slots with point indexes, attaches the names and
        // queues it. It may return null, which the helper below accepts, so most cases need no
        // check of their own.
        auto make = [&](int code) -> ts::ttCommand* {
            ts::ttCommand* t = interpreter->newCommand(code);
            if (!t)
                return nullptr;
            for (int k = 0; k < points && size_t(k) < t->params.size(); ++k)
                t->params[size_t(k)] = indexes[size_t(k)];
            t->names = names;
            interpreter->commands.push_back(t);
            return t;
        };
        auto set = [](ts::ttCommand* t, int slot, int value) {
            // A value for a slot the command does not have is dropped, so surplus stored
            // parameters cannot write past its end.
            if (t && size_t(slot) < t->params.size())
                t->params[size_t(slot)] = value;
        };
        switch (c.code) {
        case 1:
        case 2: {
            const int zone = _zoneIndex(c.code == 1, parameter(c, 0).toString(), interpreter);
            // A zone name unknown to this interpreter still compiles, as code 8 with 0 in slot 1,
            // so the point keeps a command.
            if (zone < 0) {
                set(make(8), 1, 0);
            } else {
                set(make(c.code), 1, zone);
            }
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 15:
        case 16: {
            ts::ttCommand* t = make(c.code);
            // Needed here because _stemIndex() reads the command's direction and would dereference
            // null.
            if (!t)
                break;
            set(t, 2, _stemIndex(t, parameter(c, 0).toString(), interpreter));
            if (c.code == 3 || c.code == 4)
                set(t, 3, parameter(c, 1).toInt());
            break;
        }
        case 7:
        case 8:
        case 13:
        case 14: {
            ts::ttCommand* t = make(c.code);
            // Parameters follow the points: with one point, parameter 0 goes to slot 1.
            for (int i = 0; i < c.parameters.size(); ++i)
                set(t, points + i, c.parameters[i].toInt());
            break;
        }
        case 20:
        case 21: {
            // Undoes the reordering done by assignTthProgram(): parameters 12, 14, 4 put 4 in slot
            // 1, 12 in slot 2 and 14 in slot 3.
            ts::ttCommand* t = make(c.code);
            set(t, 1, parameter(c, 2).toInt());
            set(t, 2, parameter(c, 0).toInt());
            set(t, 3, parameter(c, 1).toInt());
            break;
        }
        case 22:
        case 23: {
            const int x = parameter(c, 2).toInt();
            const int y = parameter(c, 3).toInt();
            // One stored final delta becomes up to two commands, one per direction, whichever of
            // the two codes it was stored with. Shifts 4 and -3 give a 22 with 4 and a 23 with -3;
            // a zero shift gives none.
            for (int code : {22, 23}) {
                const int shift = code == 22 ? x : y;
                if (shift == 0)
                    continue;
                ts::ttCommand* t = make(code);
                set(t, 1, shift);
                set(t, 2, parameter(c, 0).toInt());
                set(t, 3, parameter(c, 1).toInt());
            }
            break;
        }
        default: break;
        }
    }
    // Both steps work on the finished command list, so they have to follow the loop.
    interpreter->compactDeltas();
    interpreter->sortCommands();
    return true;
}

bool ovLayer::getTthData(ts::Layer* layer, std::vector<char>* data, ts::ttInterpreter* interpreter,
                         QList<QPair<int, QString>>* dropped) const
{
    if (!data)
        return false;
    // Cleared before compiling, so after a failure the caller finds an empty buffer and not an
    // older program.
    data->clear();
    if (!getTthCode(layer, interpreter, dropped))
        return false;
    interpreter->storeProgram(*data, false);
    return true;
}

void ovLayer::tthRemoveCommands(bool vertical, bool others) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    QList<ovTTHCommand> kept;
    // Each command is tested against one flag only, the one for its direction; it stays when that
    // flag is false. With both flags set the program ends up empty.
    for (const ovTTHCommand& c : l->tthProgram)
        if (!(c.isVertical() ? vertical : others))
            kept << c;
    l->tthProgram = kept;
}

void ovLayer::tthRemoveDeltas(bool middle, bool final) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    QList<ovTTHCommand> kept;
    for (const ovTTHCommand& c : l->tthProgram) {
        const bool isMiddle = c.code == 20 || c.code == 21;
        const bool isFinal = c.code == 22 || c.code == 23;
        // Commands that are not deltas match neither group and are kept whatever the flags say.
        if (!((isMiddle && middle) || (isFinal && final)))
            kept << c;
    }
    l->tthProgram = kept;
}

// Resolves a point name to a position. The names lsb and rsb stand for the origin and the advance
// width and are tested first, so they win over nodes with those names. On failure pos is left
// unchanged.
bool LayerImpl::findNodeExtended(double advance, const QString& name, QPointF& pos) const
{
    if (name == QLatin1String("lsb")) {
        pos = QPointF(0, 0);
        return true;
    }
    if (name == QLatin1String("rsb")) {
        pos = QPointF(advance, 0);
        return true;
    }
    QPointF p;
    const ovLayer self{ovObject(const_cast<LayerImpl*>(this))};
    if (!self.findNode(name, &p).isLive())
        return false;
    pos = p;
    return true;
}

void ovLayer::tthReassignStems(ts::ttInterpreter* interpreter) const
{
    LayerImpl* l = d();
    const double advance = advanceWidth();
    eachCommandWith(l, interpreter, [&](ovTTHCommand& c) {
        if (!isLink(c.code) || c.parameters.isEmpty() || c.point_names.size() < 2 ||
            c.parameters[0].toString() == QLatin1String(".none"))
            return;
        QPointF p0, p1;
        // If either point cannot be found there is no distance to measure, and the link keeps its
        // present stem.
        if (!l->findNodeExtended(advance, c.point_names[0], p0) || !l->findNodeExtended(advance, c.point_names[1], p1))
            return;
        const bool horizontal = !c.isVertical();
        const QPointF delta = p1 - p0;
        const int stem = interpreter->detectStem(horizontal, ts::Point(delta.x(), delta.y()));
        const std::vector<ts::Stem>& stems = interpreter->stems(horizontal);
        // Points at x 100 and 180 give a delta of 80 to match; when no stem fits, the link is
        // marked .round.
        c.parameters[0] = stem < 0 || size_t(stem) >= stems.size() ? QStringLiteral(".round")
                                                                   : fromStd(stems[size_t(stem)].name);
    });
}

// Picks zones anew from the height of each point. A zone command that hits nothing becomes code 8;
// with convertAligns, a code 8 command that hits a zone becomes code 1 or 2.
void ovLayer::tthReassignZones(ts::ttInterpreter* interpreter, bool convertAligns) const
{
    LayerImpl* l = d();
    const double advance = advanceWidth();
    eachCommandWith(l, interpreter, [&](ovTTHCommand& c) {
        if (c.point_names.isEmpty())
            return;
        QPointF p;
        if (c.code == 1 || c.code == 2) {
            if (!l->findNodeExtended(advance, c.point_names[0], p))
                return;
            const bool top = c.code == 1;
            // The conversion cuts the fraction off toward zero, so a height of 699.6 is tested as
            // 699.
            const int y = int(p.y());
            const int z = top ? interpreter->hitTopZone(y, 0) : interpreter->hitBottomZone(y, 0);
            const std::vector<ts::Zone>& zones = interpreter->zones(top);
            if (z < 0 || size_t(z) >= zones.size()) {
                c.code = 8;
                c.parameters = {0};
            } else {
                c.parameters = {fromStd(zones[size_t(z)].name)};
            }
        } else if (c.code == 8 && convertAligns) {
            if (!l->findNodeExtended(advance, c.point_names[0], p))
                return;
            // hitZone() reports through this variable which of the two lists its index belongs to,
            // so it must be read only after the call.
            bool top = false;
            const int z = interpreter->hitZone(int(p.y()), top, 0);
            const std::vector<ts::Zone>& zones = interpreter->zones(top);
            if (z < 0 || size_t(z) >= zones.size())
                return;
            c.code = top ? 1 : 2;
            c.parameters = {fromStd(zones[size_t(z)].name)};
        }
    });
}

bool ovLayer::tthRenameZones(const QMap<QString, QString>& top, const QMap<QString, QString>& bottom) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool changed = false;
    for (ovTTHCommand& c : l->tthProgram) {
        if (c.code != 1 && c.code != 2)
            continue;
        const QString current = parameter(c, 0).toString();
        // A name missing from the map yields an empty string, which is treated below as a deleted
        // zone. The maps must therefore list unchanged zones too: with only A to B given, a
        // command on C loses its zone.
        const QString renamed = (c.code == 1 ? top : bottom).value(current);
        if (renamed == current)
            continue;
        changed = true;
        if (renamed.isEmpty()) {
            c.code = 8;
            c.parameters = {0};
        } else {
            c.parameters = {renamed};
        }
    }
    return changed;
}

bool ovLayer::tthRenameStems(const QMap<QString, QString>& vertical, const QMap<QString, QString>& horizontal) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool changed = false;
    for (ovTTHCommand& c : l->tthProgram) {
        if (!isLink(c.code) || c.parameters.isEmpty())
            continue;
        const QString current = c.parameters[0].toString();
        if (current == QLatin1String(".none"))
            continue;
        const QMap<QString, QString>& map = isVerticalLink(c.code) ? vertical : horizontal;
        // A stem missing from the map becomes .round, so unchanged stems must be listed as well. A
        // link already at .round stays so unless the map has an entry for that word.
        const QString renamed = map.value(current, QStringLiteral(".round"));
        if (renamed == current)
            continue;
        c.parameters[0] = renamed;
        changed = true;
    }
    return changed;
}

// Replaces zone numbers held in non-text parameters by the zone's name. Text is left alone even if
// it consists of digits, and a number outside the list stays as it is.
void ovLayer::tthFixZones(ts::ttInterpreter* interpreter) const
{
    eachCommandWith(d(), interpreter, [&](ovTTHCommand& c) {
        if ((c.code != 1 && c.code != 2) || c.parameters.isEmpty() || c.parameters[0].type() == QVariant::String)
            return;
        bool ok = false;
        const int n = c.parameters[0].toInt(&ok);
        const std::vector<ts::Zone>& zones = interpreter->zones(c.code == 1);
        if (ok && n >= 0 && size_t(n) < zones.size())
            c.parameters[0] = fromStd(zones[size_t(n)].name);
    });
}

void ovLayer::tthAutohint(bool psAutohint, ts::ttInterpreter* interpreter) const
{
    LayerImpl* l = d();
    if (!l || !interpreter)
        return;
    // Runs before the copy is taken, so the copy starts from the checked names.
    verifyNodeNames(*this);
    ts::Layer copy;
    fillTsData(&copy, 2);
    const ovGlyph g = glyph();
    if (copy.shapes.empty() || !g.isValid())
        return;
    ts::Package* tsPackage = g.tsPackage();
    const ovPackage package = ovPackage::existing(tsPackage);
    if (copy.hints.empty() && psAutohint) {
        // Flattening changes the outline, so it is done on a second copy and only the resulting
        // hints are brought back.
        ts::Layer flat = copy;
        flat.flatten(true);
        ts::Options::T1Autohint options;
        if (package.isValid())
            package.setAutohintingOptions(options);
        ts::AutohintGlyph::autohintLayer(tsPackage, &flat, options);
        copy.hints = flat.hints;
    }
    // A fresh glyph in the interpreter: its points, links and commands are this layer's alone.
    interpreter->glyph_begin(toStd(g.glyphName()), 0);
    // The outline and the metrics have to be in the interpreter before generate() runs, and the
    // names can be prepared only after it.
    copy.send(*interpreter);
    interpreter->glyph_metrics(ts::Point(advanceWidth(), 0));
    ts::Options::TTAutohint options;
    options.setFlag(ovPreferences::tthHintingFlag());
    options.treshold = int(ovPreferences::tthHintingTolerance());
    interpreter->generate(options);
    interpreter->prepareNodeNames(&copy);
    // The copy's shapes carry no trace of the layer's shapes, so each name the interpreter gave
    // goes to the layer's node of the same kind at the same place.
    for (const ts::Shape& shape : copy.shapes) {
        // The copied points are in their shape's own coordinates, while the search below works in
        // those of the layer.
        const QTransform t = fromTsMatrix(shape.matrix);
        for (const ts::Contour& c : shape.contours)
            for (const ts::Node& n : c.nodes) {
                const std::string& name = n.name.str();
                if (name.empty())
                    continue;
                ovNode node;
                // Set again for each node, because the search takes it by reference. The small
                // radius allows for rounding without reaching a neighbouring node.
                double distance = 0.5;
                const ovNode::NodeType type =
                    n.kind == ts::Node::Off ? ovNode::Off : (n.kind == ts::Node::Curve ? ovNode::Curve : ovNode::On);
                findNearestNode(t.map(QPointF(n.point.x, n.point.y)), node, type, distance);
                if (node.isLive() && node.name() != fromStd(name))
                    node.setName(fromStd(name));
            }
    }
    // Replaces the layer's program entirely; if the interpreter produced no commands, the layer is
    // left with an empty one.
    assignTthProgram(l->tthProgram, interpreter);
}
