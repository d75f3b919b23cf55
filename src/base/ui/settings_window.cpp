/*
 * Builds the settings dialog from absolutely placed widgets, one group box per page, and moves one
 * page's values between the Settings object and those widgets. The constructor builds all three
 * pages, so every member pointer is set, then shows only the requested page, sizes the window
 * around it and fills it with fillPage(). Closing by any route goes through done(), which reads
 * the shown page back with readBackPage() and saves the settings to the ini path once.
 * ColourButton holds one colour reference, paints itself in that colour and opens a colour dialog
 * when clicked.
 */
#include "base/ui/settings_window.h"

#include "base/ui/edit_menu.h"

#include "base/kit_colour.h"
#include "base/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <iterator>

namespace {

// Sets the object name and geometry and hands back the same widget with its own type, so building,
// placing and storing it in a member fit in one expression.
template <typename W> W *place(W *widget, const char16_t *name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromUtf16(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Labels default to 60 by 17 pixels; callers narrow the width for short texts.
QLabel *label(QWidget *parent, const char16_t *name, const char16_t *text, int x, int y, int w = 60, int h = 17)
{
    return place(new QLabel(QString::fromUtf16(text), parent), name, x, y, w, h);
}

} // namespace

ColourButton::ColourButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColourButton::pick);
}

void ColourButton::setColourRef(std::uint32_t colourRef)
{
    // The stored value is what colourRef() returns and what the settings receive; the style sheet
    // only paints it, using the red, green and blue parts that rgbFromColourRef() takes out.
    m_colourRef = colourRef;
    const Rgb rgb = rgbFromColourRef(colourRef);
    setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid gray;")
                      .arg(rgb.red)
                      .arg(rgb.green)
                      .arg(rgb.blue));
}

void ColourButton::pick()
{
    const Rgb rgb = rgbFromColourRef(m_colourRef);
    const QColor chosen = QColorDialog::getColor(QColor(rgb.red, rgb.green, rgb.blue), this);
    // The dialog gives an invalid colour on Cancel, and the old colour then stays.
    if (chosen.isValid())
        setColourRef(colourRefFromRgb(chosen.red(), chosen.green(), chosen.blue()));
}

SettingsWindow::SettingsWindow(Settings &settings, QString iniPath, SettingsPage page, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_iniPath(std::move(iniPath))
    , m_page(page)
{
    setWindowTitle(QStringLiteral("设置"));
    setObjectName(QStringLiteral("SettingsWindow"));
    // All pages are built whatever page is asked for, so fillPage() and readBackPage() never meet
    // a null widget pointer.
    buildCheckPage();
    buildExportPage();
    buildPlayerPage();
    // Runs after the pages exist, so each line edit on every page gets the edit menu.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        EditMenu::install(edit);
    for (QGroupBox *box : m_pages)
        box->hide();
    // Pages are numbered from 1, so Check maps to slot 0 and Player to slot 2; a value outside the
    // three leaves every page hidden and the window unsized.
    const int index = int(m_page) - int(SettingsPage::Check);
    if (index >= 0 && index < int(std::size(m_pages))) {
        QGroupBox *box = m_pages[index];
        box->move(0, 0);
        // The page goes to the top-left corner and the window is fixed around it: the check page,
        // 192 by 258, gives a window of 200 by 283.
        setFixedSize(box->width() + 8, box->height() + 25);
        box->show();
    }
    fillPage();
}

void SettingsWindow::buildCheckPage()
{
    // One row more than the classic page: the number of probes at once.
    auto *box = place(new QGroupBox(QStringLiteral("检测配置"), this), u"模式1_分组框1", 0, 0, 192, 258);
    m_pages[0] = box;
    m_pictureSize = place(new QCheckBox(QStringLiteral("检测长宽"), box), u"模式1_选择框1", 15, 20, 72, 24);
    m_showDelay = place(new QCheckBox(QStringLiteral("检测延迟"), box), u"模式1_选择框2", 111, 20, 71, 23);
    label(box, u"标签1", u"检测等待:", 11, 47, 55);
    m_checkWait = place(new QLineEdit(QStringLiteral("30"), box), u"编辑框2", 66, 49, 48, 17);
    label(box, u"标签2", u"秒", 120, 52, 20);
    label(box, u"标签4", u"长宽等待:", 11, 71, 55);
    m_sizeWait = place(new QLineEdit(QStringLiteral("20"), box), u"编辑框3", 66, 73, 48, 17);
    label(box, u"标签3", u"秒", 120, 76, 20);
    label(box, u"标签10", u"检测并发:", 11, 95, 55);
    m_checkJobs = place(new QLineEdit(QStringLiteral("1"), box), u"编辑框5", 66, 97, 48, 17);
    m_checkJobs->setToolTip(QStringLiteral("同时检测的节目源数量 (1-64)"));
    label(box, u"标签11", u"个", 120, 100, 20);

    auto *colours = place(new QGroupBox(QStringLiteral("配色"), box), u"分组框2", 1, 120, 190, 136);
    struct Picker
    {
        const char16_t *labelName, *text, *pickerName;
        int y;
    };
    // Rows follow the m_colours order (default, checking, valid, timed out, failed), the order
    // that fillPage() and readBackPage() index by, while the picker names number them differently;
    // y is each button's top, and its label sits 2 pixels lower.
    static constexpr Picker kPickers[5] = {
        {u"标签5", u"默认颜色:", u"颜色选择器1", 16},  {u"标签9", u"检测颜色:", u"颜色选择器5", 40},
        {u"标签7", u"正常颜色:", u"颜色选择器3", 64},  {u"标签8", u"超时颜色:", u"颜色选择器4", 88},
        {u"标签6", u"失效颜色:", u"颜色选择器2", 113},
    };
    for (int i = 0; i < 5; ++i) {
        label(colours, kPickers[i].labelName, kPickers[i].text, 12, kPickers[i].y + 2);
        m_colours[i] = place(new ColourButton(colours), kPickers[i].pickerName, 77, kPickers[i].y, 62, 20);
    }
}

void SettingsWindow::buildExportPage()
{
    auto *box = place(new QGroupBox(QStringLiteral("自定义导出分割符"), this), u"模式2_自定义导出格式", 0, 0, 128, 88);
    m_pages[1] = box;
    m_separator = place(new QLineEdit(QStringLiteral(","), box), u"编辑框1", 12, 17, 108, 21);
    auto *suffixes = place(new QGroupBox(QStringLiteral("导出后缀"), box), u"分组框1", 12, 43, 109, 39);
    m_suffixTxt = place(new QRadioButton(QStringLiteral("txt"), suffixes), u"单选框1", 9, 19, 48, 16);
    m_suffixTv = place(new QRadioButton(QStringLiteral("tv"), suffixes), u"单选框2", 61, 19, 41, 16);
}

void SettingsWindow::buildPlayerPage()
{
    auto *box = place(new QGroupBox(QStringLiteral("播放器设置"), this), u"播放器设置", 0, 0, 536, 67);
    m_pages[2] = box;
    m_playerVlc = place(new QRadioButton(QStringLiteral("自带VLC播放器"), box), u"单选_VLC播放器", 9, 20, 104, 16);
    m_playerPot =
        place(new QRadioButton(QStringLiteral("自带PotPlayer播放器"), box), u"单选_PotPlayer", 128, 20, 146, 16);
    m_manyPlayers = place(new QCheckBox(QStringLiteral("允许多个播放器运行"), box), u"选择框1", 321, 20, 146, 16);
    m_playerCustom =
        place(new QRadioButton(QStringLiteral("自定义播放器路径:"), box), u"单选_自定义路径", 9, 44, 127, 16);
    m_playerPath = place(new QLineEdit(box), u"编辑框4", 133, 42, 399, 21);
}

void SettingsWindow::fillPage()
{
    Settings &s = m_settings;
    switch (m_page) {
    case SettingsPage::Check: {
        // Only a stored 1 checks the box; any other value shows unchecked and is written back as 0
        // when the window closes.
        m_pictureSize->setChecked(s.checkPictureSize == 1);
        m_showDelay->setChecked(s.showDelay == 1);
        m_checkWait->setText(SettingsText::formatMsAsSeconds(s.checkWaitMs));
        m_sizeWait->setText(SettingsText::formatMsAsSeconds(s.sizeWaitMs));
        m_checkJobs->setText(QString::number(s.checkJobs));
        // Same order as kPickers and m_colours; each int is converted to an unsigned colour
        // reference.
        const int colours[5] = {s.defaultColour, s.checkingColour, s.validColour, s.timeoutColour, s.failedColour};
        for (int i = 0; i < 5; ++i)
            m_colours[i]->setColourRef(std::uint32_t(colours[i]));
        break;
    }
    case SettingsPage::ExportFormat: {
        m_separator->setText(s.exportSeparator.get());
        const QString suffix = s.exportSuffix.get();
        // Radio buttons in one group cannot all be off by themselves: exclusivity is lifted for that.
        for (QRadioButton *radio : {m_suffixTxt, m_suffixTv}) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
        }
        // A stored suffix other than txt or tv leaves both buttons off; readBackPage() then keeps
        // the stored suffix.
        m_suffixTxt->setChecked(suffix == u"txt");
        m_suffixTv->setChecked(suffix == u"tv");
        for (QRadioButton *radio : {m_suffixTxt, m_suffixTv})
            radio->setAutoExclusive(true);
        break;
    }
    case SettingsPage::Player: {
        m_playerPath->setText(s.playerPath.get());
        m_manyPlayers->setChecked(s.allowManyPlayers == 1);
        // Exclusivity is lifted here as for the suffix buttons; a player kind outside the three
        // leaves all three buttons off, and the stored kind stays unchanged on close.
        for (QRadioButton *radio : {m_playerVlc, m_playerCustom, m_playerPot}) {
            radio->setAutoExclusive(false);
            radio->setChecked(false);
        }
        m_playerVlc->setChecked(s.playerKind == int(PlayerKind::Vlc));
        m_playerCustom->setChecked(s.playerKind == int(PlayerKind::CustomPath));
        m_playerPot->setChecked(s.playerKind == int(PlayerKind::PotPlayer));
        for (QRadioButton *radio : {m_playerVlc, m_playerCustom, m_playerPot})
            radio->setAutoExclusive(true);
        break;
    }
    default:
        break;
    }
}

void SettingsWindow::readBackPage()
{
    Settings &s = m_settings;
    switch (m_page) {
    case SettingsPage::Check: {
        s.checkPictureSize = m_pictureSize->isChecked() ? 1 : 0;
        s.showDelay = m_showDelay->isChecked() ? 1 : 0;
        s.checkWaitMs = SettingsText::parseSecondsAsMs(m_checkWait->text());
        s.sizeWaitMs = SettingsText::parseSecondsAsMs(m_sizeWait->text());
        s.checkJobs = SettingsText::parseCheckJobs(m_checkJobs->text());
        // Pointers to the atomic fields, in the index order of m_colours, so each colour goes in
        // as one atomic store.
        std::atomic<int> *fields[5] = {&s.defaultColour, &s.checkingColour, &s.validColour, &s.timeoutColour,
                                       &s.failedColour};
        for (int i = 0; i < 5; ++i)
            *fields[i] = int(m_colours[i]->colourRef());
        break;
    }
    case SettingsPage::ExportFormat:
        s.exportSeparator.set(m_separator->text());
        // The suffix saved is the button's own caption, which is the same text that fillPage()
        // compares with.
        if (m_suffixTxt->isChecked())
            s.exportSuffix.set(m_suffixTxt->text());
        else if (m_suffixTv->isChecked())
            s.exportSuffix.set(m_suffixTv->text());
        break;
    case SettingsPage::Player:
        if (m_playerVlc->isChecked())
            s.playerKind = int(PlayerKind::Vlc);
        else if (m_playerPot->isChecked())
            s.playerKind = int(PlayerKind::PotPlayer);
        else if (m_playerCustom->isChecked())
            s.playerKind = int(PlayerKind::CustomPath);
        // Written whichever player is chosen, so a path typed while another player is selected is
        // kept too.
        s.allowManyPlayers = m_manyPlayers->isChecked() ? 1 : 0;
        s.playerPath.set(m_playerPath->text());
        break;
    default:
        break;
    }
}

void SettingsWindow::done(int result)
{
    // However the window closes, what the page shows is kept.
    if (!m_saved) {
        m_saved = true;
        readBackPage();
        // Saved before QDialog::done(), so the file is written before exec() returns.
        saveSettings(m_settings, m_iniPath);
    }
    QDialog::done(result);
}

void OpenSettings(Settings &settings, const QString &iniPath, SettingsPage page, QWidget *parent)
{
    // The window lives on the stack, so it and its widgets are destroyed when exec() returns,
    // after done() has saved.
    SettingsWindow window(settings, iniPath, page, parent);
    window.exec();
}
