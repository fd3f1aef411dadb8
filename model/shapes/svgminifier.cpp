/*
 * Copies an XML document token by token from a reader on the input device to a writer on a memory
 * buffer, then hands the buffer to the output device in one write. Both devices must be set and
 * open before run(), which opens neither, and they stay the caller's property. A depth counter
 * carries the one state between tokens: whether the current one lies inside a dropped element.
 */
#include "model/shapes/svgminifier.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

struct SvgMinifier::Private {
    bool keepMetadata = true;
    QIODevice* input = nullptr;
    QIODevice* output = nullptr;
};

SvgMinifier::SvgMinifier() : d(new Private) {}
// Defined here because the unique_ptr needs the complete Private to delete it.
SvgMinifier::~SvgMinifier() = default;

void SvgMinifier::setKeepMetadata(bool keep) { d->keepMetadata = keep; }
void SvgMinifier::setInputDevice(QIODevice* device) { d->input = device; }
void SvgMinifier::setOutputDevice(QIODevice* device) { d->output = device; }

bool SvgMinifier::run()
{
    if (!d->input || !d->output)
        return false;
    // Written to memory first: a document that turns out malformed half-way leaves the output
    // untouched.
    QByteArray result;
    QBuffer buffer(&result);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamReader in(d->input);
    // Prefixes are not resolved, so qualified names go out as they were written.
    in.setNamespaceProcessing(false);
    QXmlStreamWriter out(&buffer);
    int skipDepth = 0;
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement:
            // The depth counts the open elements inside the dropped one: metadata makes it 1, a
            // child 2, and their end tags bring it back to 0, where copying resumes.
            if (skipDepth > 0 || (!d->keepMetadata && in.qualifiedName() == QLatin1String("metadata"))) {
                ++skipDepth;
                break;
            }
            out.writeStartElement(in.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations())
                out.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                         : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                   ns.namespaceUri().toString());
            for (const QXmlStreamAttribute& a : in.attributes())
                out.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            if (skipDepth > 0)
                --skipDepth;
            else
                out.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // CDATA sections arrive here as well and go out as ordinary escaped text.
            if (skipDepth == 0 && !in.isWhitespace())
                out.writeCharacters(in.text().toString());
            break;
        default:
            // Comments, the document type, processing instructions and entity references go.
            break;
        }
    }
    if (in.hasError())
        return false;
    buffer.close();
    // A short write counts as failure too.
    return d->output->write(result) == result.size();
}
