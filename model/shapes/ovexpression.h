// The formula object shared by pins, numeric properties and guidelines: the text, the variable
// names it uses, a readiness flag and an error code. It evaluates nothing; the properties
// processor does, and keeps the flag and the code here.
#pragma once

#include "model/object/ovobject.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class ExpressionImpl : public ObjectImpl {
public:
    // No error: the code of a new expression and of one whose evaluation went well.
    static constexpr int kNoError = 16777215;

    ExpressionImpl() = default;
    ~ExpressionImpl() override = default;

    int type() const override { return 84; }
    QString tag() const override { return QStringLiteral("Expression"); }
    ovObject clone() const override;
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r) override;

    // Spaces are removed; false when the result is the stored text, which then keeps its flag.
    // A reader passes announce false: reading may run off the main thread, where the change
    // collector must not be touched.
    bool assign(const QString& text, bool announce);

    // The names of the text in order of appearance, repeats kept.
    static QStringList parseVariables(const QString& text);
    // The separators of the names: one of ")", "(", "/", "*", "-", "+".
    static const QRegularExpression _var_rx;

    QString text;
    bool ready = false;
    QStringList variables;
    int error = kNoError;
};

class ovExpression : public ovObject {
public:
    ovExpression() = default;
    explicit ovExpression(const ovObject& o) : ovObject(o) {}
    explicit ovExpression(const QString& text);
    // An empty expression, the factory's for type 84.
    static ovExpression createInstance();

    // The implementation of a live expression, or null.
    ExpressionImpl* d() const
    {
        return static_cast<ExpressionImpl*>(isLive() && type() == 84 ? impl() : nullptr);
    }

    // Empty for a null or released expression.
    QString expression() const;
    void setExpression(const QString& text) const;
    // Compares with the argument as given: its spaces are not removed.
    bool isEqual(const QString& text) const;
    bool hasExpression() const;
    QStringList variables() const;
    // A single name followed by "+" or "-": an offset still to be completed.
    bool isNeedToComplete() const;
    bool isReady() const;
    void setReady(bool ready) const;
    void resetReady() const;
    bool hasError() const;
    void setError(int code) const;
    void clearError() const;
    int error() const;
    // The text with each key replaced by its value, except where a "." stands before it.
    QString expression(const QHash<QString, QString>& names) const;
    QStringList variables(const QHash<QString, QString>& names) const;
};
