/*
 * Shows a label that stays red and inert until announce() gives it a hint and a link. From then on
 * a 100 ms timer cycles its colour, and a left click opens the link. A click runs through
 * UpdateRules::updatePageAddress and then the replaceable opener, so tests can catch the address
 * instead of opening a browser.
 */
#include "web/ui/update_link.h"

#include "web/update_answer.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// The announcement pulses from red to yellow and back in five steps of 100 ms.
constexpr int kPulseSteps = 5;
constexpr int kPulseIntervalMs = 100;

} // namespace

UpdateLink::UpdateLink(QWidget *parent)
    : QLabel(parent)
    , m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(kObjectName);
    resize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 0, 0); } QLabel:hover { color: white; }"));
    setToolTip(kNoUpdateHint);
    m_pulse.setInterval(kPulseIntervalMs);
    connect(&m_pulse, &QTimer::timeout, this, &UpdateLink::pulse);
}

void UpdateLink::announce(const QString &hint, const QString &link)
{
    m_active = true;
    m_link = link;
    setText(kAnnouncement);
    setCursor(Qt::PointingHandCursor);
    setToolTip(hint);
    // The hint appears at once just below the label's bottom-left corner, but only while the label
    // is on screen.
    if (isVisible() && !hint.isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), hint, this);
    m_pulse.start();
}

void UpdateLink::OpenUpdatePage()
{
    const QString address = UpdateRules::updatePageAddress(m_link);
    if (!address.isEmpty())
        m_opener(QUrl(address));
}

void UpdateLink::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        OpenUpdatePage();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void UpdateLink::pulse()
{
    // The step runs 1 to 9 and then back to 0. The value of toward rises 1 to 5 and falls 4 to 0,
    // so green goes 51, 102, ... up to 255 (yellow at step 5) and back down to 0 (red). One full
    // cycle takes ten ticks, one second.
    m_step = (m_step + 1) % (2 * kPulseSteps);
    const int toward = m_step < kPulseSteps ? m_step : 2 * kPulseSteps - m_step;
    const int green = 255 * toward / kPulseSteps;
    setStyleSheet(QStringLiteral("QLabel { color: rgb(255, %1, 0); } QLabel:hover { color: white; }").arg(green));
}
