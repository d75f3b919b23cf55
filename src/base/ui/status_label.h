#pragma once

#include <QLabel>

// The status line under the grid: white text with a dark outline, readable on the frame picture.
class StatusLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr const char *kObjectName = "StatusLabel";
    explicit StatusLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
