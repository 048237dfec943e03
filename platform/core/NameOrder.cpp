#include "NameOrder.h"

#include <QLocale>

namespace platform {

namespace {

QLocale collationLocale()
{
    const QLocale locale;
    // The C locale compares code points, which puts every accented name after "Z".
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

NameOrder::NameOrder()
    : m_collator(collationLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

} // namespace platform
