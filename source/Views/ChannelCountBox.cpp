/*
 * Lets an over-range number typed into the spin box clamp to the maximum instead of being refused.
 */
#include "ChannelCountBox.h"

#include <algorithm>

ChannelCountBox::ChannelCountBox(QWidget* parent) : QSpinBox(parent)
{
}

QValidator::State ChannelCountBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    const bool digits = !input.isEmpty() && std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Only digits, and still refused: more than the box holds.
    if (state != QValidator::Invalid || !digits)
        return state;
    // Example: with a maximum of 512, "513" becomes "512", with the cursor at the end.
    input = textFromValue(maximum());
    pos = input.size();
    return QValidator::Acceptable;
}
