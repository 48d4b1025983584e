#pragma once

// ChannelCountBox: the mode panel's channel-count box. A typed number beyond
// the box's top becomes the top at once, rather than losing the keystroke:
// 513 typed shows 512, not 51.

#include <QSpinBox>

class ChannelCountBox : public QSpinBox {
public:
    explicit ChannelCountBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
};
