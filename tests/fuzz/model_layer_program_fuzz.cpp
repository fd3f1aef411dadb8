// Arbitrary bytes as the packed TrueType program of a font-data layer read into an application
// layer: the reading never fails hard, every command it keeps writes its line, and the layer's
// program compiles again against the outline it came with.
#include "model/layer/ovlayer.h"

#include "tessaron/hinting/TtInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    ts::Layer source("Regular");
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    c.addNode(ts::Node::Off, ts::Point(150, 350));
    c.addNode(ts::Node::On, ts::Point(100, 700));
    c.addNode(ts::Node::On, ts::Point(0, 700));
    source.shapes.push_back(ts::Shape(c));
    source.tthData.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);

    const ovLayer layer = ovLayer::createInstance();
    layer.assignTsLayer(&source, true, true, true, true, true, false, nullptr);
    const QList<ovTTHCommand>* program = layer.tthProgram();
    if (!program)
        abort();
    for (const ovTTHCommand& command : *program) {
        const QString line = command.toString();
        ovTTHCommand again;
        if (!line.isEmpty() && !again.fromString(line, nullptr))
            abort();
    }
    (void)layer.getTthProgram();
    ts::Layer back;
    layer.fillTsData(&back, 0);
    ts::ttInterpreter interpreter;
    QList<QPair<int, QString>> dropped;
    if (!layer.getTthCode(&back, &interpreter, &dropped))
        abort();
    if (interpreter.commands.size() > size_t(2 * program->size()))
        abort();
    return 0;
}
