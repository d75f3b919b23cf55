#pragma once

#include <QDialog>
#include <QPushButton>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
struct Settings;

// A button that shows a colour and lets the user pick another.
class ColourButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ColourButton(QWidget *parent = nullptr);
    std::uint32_t colourRef() const { return m_colourRef; }
    void setColourRef(std::uint32_t colourRef);

private:
    void pick();
    std::uint32_t m_colourRef = 0;
};

// The three pages of the settings window, numbered as the menu commands name them.
enum class SettingsPage : int { Check = 1, ExportFormat = 2, Player = 3 };

// The settings window "设置": shows one of three pages and writes the page back to the settings
// and to pz.ini whenever it closes (it has no OK or Cancel button).
class SettingsWindow : public QDialog
{
    Q_OBJECT
public:
    SettingsWindow(Settings &settings, QString iniPath, SettingsPage page, QWidget *parent = nullptr);

    void done(int result) override;

private:
    void buildCheckPage();
    void buildExportPage();
    void buildPlayerPage();
    void fillPage();
    void readBackPage();

    Settings &m_settings;
    QString m_iniPath;
    SettingsPage m_page;
    bool m_saved = false;
    QGroupBox *m_pages[3] = {};
    QCheckBox *m_pictureSize = nullptr;
    QCheckBox *m_showDelay = nullptr;
    QLineEdit *m_checkWait = nullptr;
    QLineEdit *m_sizeWait = nullptr;
    QLineEdit *m_checkJobs = nullptr;
    ColourButton *m_colours[5] = {}; // default, checking, valid, timed out, failed
    QLineEdit *m_separator = nullptr;
    QRadioButton *m_suffixTxt = nullptr;
    QRadioButton *m_suffixTv = nullptr;
    QRadioButton *m_playerVlc = nullptr;
    QRadioButton *m_playerPot = nullptr;
    QRadioButton *m_playerCustom = nullptr;
    QCheckBox *m_manyPlayers = nullptr;
    QLineEdit *m_playerPath = nullptr;
};

// Opens the settings window on a page, modal over parent.
void OpenSettings(Settings &settings, const QString &iniPath, SettingsPage page, QWidget *parent);
