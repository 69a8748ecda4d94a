#pragma once

#include <QString>

// Edit masks in the platform's notation ("9999\-9999;0;_": the mask, whether literals are kept in the value,
// the blank character), translated for Qt's QLineEdit and read back as the platform reads them.
struct EditMask
{
    QString mask; // the mask part, with its escapes
    bool keepsLiterals = true;
    QChar blank = QLatin1Char('_');

    static EditMask parse(const QString &notation);

    // Qt input mask with the same positions: digit positions optional, literals escaped, the blank character.
    QString inputMask() const;

    // The value of a field showing displayText under this mask: without literals (when they are not kept),
    // empty positions at the end dropped, an empty position inside read as a blank.
    QString value(const QString &displayText) const;
};
