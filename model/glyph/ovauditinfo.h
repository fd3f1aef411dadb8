// One finding of the font audit on a layer, with the placement that puts its mark in the layer.
#pragma once

#include <QTransform>

#include <cstdint>
#include <memory>

class SxBasic;

class ovAuditInfo {
public:
    ovAuditInfo() = default;
    // Takes the finding over.
    ovAuditInfo(SxBasic* check, const QTransform& t);

    SxBasic* check() const { return m_check.get(); }
    QTransform transform() const { return m_transform; }
    bool isValid() const { return m_check != nullptr; }
    // The finding's own object: the same for every copy of the record, 0 without one.
    unsigned long long identity() const { return reinterpret_cast<std::uintptr_t>(m_check.get()); }
    int priority() const;

private:
    std::shared_ptr<SxBasic> m_check;
    QTransform m_transform;
};
