#pragma once

#include <QLabel>
#include <QTimer>
#include <QUrl>

#include <functional>

// The small link right of the status line: empty and quiet until a newer version is reported,
// then "新版立即更新！" in a pulsing colour; a left click opens the download page.
class UpdateLink : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 25;
    inline static const QString kObjectName = QStringLiteral("UpdateLink");
    inline static const QString kNoUpdateHint = QStringLiteral("无更新");
    inline static const QString kAnnouncement = QStringLiteral("新版立即更新！");

    using Opener = std::function<void(const QUrl &)>;

    explicit UpdateLink(QWidget *parent = nullptr);

    // A newer version: active, the announcement text, the hint shown at once, the link kept.
    void announce(const QString &hint, const QString &link);
    bool isActive() const { return m_active; }
    QString link() const { return m_link; }
    // Opens the label's link in the web browser when it is an http or https address.
    void OpenUpdatePage();
    // Tests open nothing; the default hands the address to the desktop's browser.
    void setOpener(Opener opener) { m_opener = std::move(opener); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void pulse();

    QString m_link;
    bool m_active = false;
    Opener m_opener;
    QTimer m_pulse;
    int m_step = 0;
};
