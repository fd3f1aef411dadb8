// A number that may be undefined; an undefined value is neutral in sums and differences.
#pragma once

namespace ts {

// Pairs a double with a flag that tells whether a number was set, and the operators consult the
// flag before the number. A default object is undefined; constructing from or assigning a double
// defines it. Binary + and - treat an undefined operand as absent and build on the other one.
struct Value {
    double value = 0;
    bool undefined = true;

    Value() = default;
    explicit Value(double v) : value(v), undefined(false) {}

    Value& operator=(double v)
    {
        value = v;
        undefined = false;
        return *this;
    }

    bool operator==(const Value& o) const
    {
        // Two undefined values are equal whatever number they hold, and an undefined one never
        // equals a defined 0.
        if (undefined || o.undefined)
            return undefined && o.undefined;
        return value == o.value;
    }
    bool operator!=(const Value& o) const { return !(*this == o); }

    Value operator+(const Value& o) const
    {
        if (undefined)
            return o;
        if (o.undefined)
            return *this;
        return Value(value + o.value);
    }

    Value operator-(const Value& o) const
    {
        // Undefined minus 5 is -5, so the right operand is negated here, not passed through as in
        // the sum.
        if (undefined)
            return o.undefined ? o : Value(-o.value);
        if (o.undefined)
            return *this;
        return Value(value - o.value);
    }

    Value& operator+=(const Value& o)
    {
        if (!undefined && !o.undefined)
            value += o.value;
        return *this;
    }

    Value& operator-=(const Value& o)
    {
        if (!undefined && !o.undefined)
            value -= o.value;
        return *this;
    }

    Value operator*(double f) const
    {
        if (undefined)
            return *this;
        return Value(value * f);
    }

    Value& operator*=(double f)
    {
        if (!undefined)
            value *= f;
        return *this;
    }
};

} // namespace ts
