// A font table the font carries beyond those the program compiles itself: its TTX-style XML
// text and its compiled bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <string>

class PyEvaluator;

struct ovCustomTable {
    QString tag;
    QString note;
    QString title;
    QString xml;
    unsigned int flags = 0;
    QByteArray data;

    // The imports every table routine starts from.
    static const char* const kPrologue;

    // Fills xml from data, the context tables available to the decompiler; false without a
    // scripting runtime (nothing changes) or with the error text of a failed run. A null
    // evaluator makes one for the call.
    bool decompile(PyEvaluator* evaluator, QString& error, const QList<ovCustomTable>& context);
    // Fills data from xml, extraXml (a glyph order, say) read before the table.
    bool compile(PyEvaluator* evaluator, QString& error, const QString& extraXml);

    // The font data's raw tables as custom tables, each decompiled with the tables it needs. A
    // table the decompiler cannot read stays as its raw bytes; its tag and the error are reported.
    static QList<ovCustomTable> decompileAll(const std::map<std::string, std::string>& tables);
};
