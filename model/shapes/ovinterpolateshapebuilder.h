// The delta builder: content made from the shapes it includes, linked nodes moved by their links
// (an offset scaled by the time, or an absolute place) and the other nodes following them by
// contour interpolation.
#pragma once

#include "model/shapes/interlink.h"
#include "model/shapes/ovshapebuilder.h"

#include <QList>
#include <QMap>

class InterpolateShapeBuilderImpl : public ShapeBuilderImpl {
public:
    InterpolateShapeBuilderImpl() { features = 2 | 4 | 8; }
    int type() const override { return 86; }
    QString tag() const override { return QStringLiteral("interpolate_builder"); }
    QString title() const override { return QStringLiteral("Delta"); }
    bool update() override;
    // Links keyed by node identity name the sources' nodes, not the copy's: the copy starts
    // without links.
    ovObject clone() const override;
    void _build_shape();

    double time = 1.0;
    QMap<unsigned long long, InterLink> links;
    // Keys are node identities (a working builder) rather than node indexes.
    bool remapped = false;
    bool deactivated = false;
};

class ovInterpolateShapeBuilder : public ovShapeBuilder {
public:
    ovInterpolateShapeBuilder() : ovShapeBuilder(new InterpolateShapeBuilderImpl) {}
    explicit ovInterpolateShapeBuilder(const ovObject& o) : ovShapeBuilder(o.type() == 86 ? o : ovObject()) {}
    InterpolateShapeBuilderImpl* i() const { return static_cast<InterpolateShapeBuilderImpl*>(impl()); }
    bool isValid() const { return i() != nullptr; }

    QMap<unsigned long long, InterLink>& links() const { return i()->links; }
    double time() const { return i() ? i()->time : 0; }
    void setTime(double t) const;
    bool is_remapped() const { return !i() || i()->remapped; }
    void set_remapped(bool on) const
    {
        if (i())
            i()->remapped = on;
    }
    void update() const
    {
        if (i())
            i()->update();
    }

    // The interpolated contours of one source shape appended to the content; false when the
    // source has none.
    static bool applyToShapeData(const ovShape& source, const ovShapeData& dest,
                                 const QMap<unsigned long long, InterLink>& links, double time);
};
