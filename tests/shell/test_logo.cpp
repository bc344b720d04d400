// The brand banner: its colour, the logo picture and the info texts each
// brand row draws, found on the main panel as a user sees them.
#include "platform/observe.h"
#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"
#include "shell/logo.h"
#include "support/panel_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QtTest>

using namespace ravor;

namespace {
// Only direct children of the panel widget count, so a label nested inside another control never
// enters the before and after lists. The texts ShowLogo() draws must therefore be direct children
// to be found.
QList<QLabel *> PanelLabels() {
    return GetPanelWidget(pHandle)->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
}

// The labels a call created: those that were not on the panel before it.
QList<QLabel *> CreatedSince(const QList<QLabel *> &before) {
    // Labels are told apart by pointer, not by text or place, so a text drawn again exactly over
    // an older one still counts as new.
    QList<QLabel *> created;
    for (QLabel *l : PanelLabels())
        if (!before.contains(l)) created << l;
    return created;
}

// Gives the first label with exactly this text, or nullptr. Callers pass the list from
// CreatedSince(), because labels of earlier tests with the same text may still be on the panel.
QLabel *Find(const QList<QLabel *> &labels, const QString &text) {
    for (QLabel *l : labels)
        if (l->text() == text) return l;
    return nullptr;
}

// QColor::rgb() carries alpha in its top byte; the mask drops it, so 0xFF0080FF becomes 0x0080FF
// and compares with plain RGB numbers.
int Rgb(const QColor &c) { return int(c.rgb() & 0xFFFFFF); }

// The start value -1 is none of the values expected here, so a read that leaves v untouched fails
// the comparison.
int Attr(int control, int attribute) {
    int v = -1;
    GetCtrlAttribute(pHandle, control, attribute, &v);
    return v;
}

// The cast gives nullptr for a widget that is not a QLabel, and callers use the result directly:
// the logo control has to be a label.
QLabel *Logo() { return qobject_cast<QLabel *>(GetCtrlWidget(pHandle, PANEL_LOGO)); }
// Reads the palette's Window role, which is also where the ATTR_FRAME_COLOR set in init() has to
// arrive: the unknown codes expect 0x123456 back from here.
int BannerColor() { return Rgb(GetCtrlWidget(pHandle, PANEL_BANNER)->palette().color(QPalette::Window)); }

// One expected label: its position within the panel and its font size in pixels. An empty text
// means that it is looked up by position alone.
struct Text {
    QString text;
    int left, top, size;
};
}  // namespace

// All tests draw on the same panel, and nothing here removes the labels. Each test therefore lists
// the labels before calling ShowLogo() and looks only at those added since, while init() resets
// the banner and logo.
class LogoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The panels must be shown, not just loaded: a label's isVisible() is true only when its
        // parents are visible too.
        QVERIFY(ShowProgramPanels());
        QCOMPARE(QString(szSoftName), QString("VIVOZI-Ravor"));
        QCOMPARE(QString(szSoftVersion), QString("Version 2.01"));
        binDir = QCoreApplication::applicationDirPath();
    }

    void init() {
        // A state no brand row draws, so every change shows.
        SetCtrlAttribute(pHandle, PANEL_BANNER, ATTR_FRAME_COLOR, 0x123456);
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_LEFT, 7);
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_TOP, 3);
        // Visible at first, so that codes 0 and 1 have to hide it.
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_VISIBLE, 1);
        // With the picture emptied, a picture found after a call was loaded by that call.
        Logo()->clear();
    }

    // Runs after every test, also a failed one. Normally the test itself has moved the file back,
    // and then nothing happens here.
    void cleanup() {
        // The bitmap hidden by the missing-file case goes back for everyone.
        if (QFile::exists(hiddenLogo())) QFile::rename(hiddenLogo(), binDir + "/ol.bmp");
    }

    void brandTwoDrawsBannerLogoAndFiveTexts() {
        const QList<QLabel *> before = PanelLabels();
        ShowLogo(2);
        QCOMPARE(BannerColor(), 0x0080FF);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_LEFT), 300);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_TOP), 10);
        QVERIFY(Logo()->pixmap().isNull() == false);

        const QList<QLabel *> created = CreatedSince(before);
        QCOMPARE(created.size(), 5);
        const QList<Text> expected = {{"Zeziza GmbH", 15, 10, 11},
                                      {"", 15, 25, 11},  // telephone
                                      {"", 15, 40, 11},  // web address
                                      {"VIVOZI-Ravor", 300, 35, 18},
                                      {"Version 2.01", 450, 40, 11}};
        for (const Text &t : expected) {
            QLabel *l = nullptr;
            if (!t.text.isEmpty()) {
                l = Find(created, t.text);
            } else {
                // These two texts are found by their exact position, and their start is checked
                // further down.
                for (QLabel *c : created)
                    if (c->pos() == QPoint(t.left, t.top)) l = c;
            }
            QVERIFY2(l, qPrintable(QString("no text at (%1,%2) %3").arg(t.left).arg(t.top).arg(t.text)));
            QCOMPARE(l->pos(), QPoint(t.left, t.top));
            QCOMPARE(l->font().pixelSize(), t.size);
            QCOMPARE(Rgb(l->palette().color(QPalette::WindowText)), 0xFFFFFF);
            // The label's background equals the banner colour, so the text shows no box of its
            // own.
            QCOMPARE(Rgb(l->palette().color(QPalette::Window)), 0x0080FF);
            QVERIFY(l->isVisible());
        }
        // The telephone and web lines say what they are.
        QLabel *phone = nullptr, *web = nullptr;
        for (QLabel *c : created) {
            if (c->pos() == QPoint(15, 25)) phone = c;
            if (c->pos() == QPoint(15, 40)) web = c;
        }
        // Neither pointer can be null here: the loop above has already ended the test if no label
        // stood at these positions.
        QVERIFY(phone->text().startsWith("Tel."));
        QVERIFY(web->text().startsWith("www."));
    }

    void namelessBrands_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("banner");
        QTest::addColumn<int>("textColor");
        QTest::newRow("0: grey on white") << 0 << 0xFFFFFF << 0x808080;
        QTest::newRow("1: white on blue") << 1 << 0x0080FF << 0xFFFFFF;
    }
    void namelessBrands() {
        QFETCH(int, code);
        QFETCH(int, banner);
        QFETCH(int, textColor);
        const QList<QLabel *> before = PanelLabels();
        ShowLogo(code);
        QCOMPARE(BannerColor(), banner);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_VISIBLE), 0);
        const QList<QLabel *> created = CreatedSince(before);
        // Just name and version; the company, telephone and web lines of code 2 are absent.
        QCOMPARE(created.size(), 2);
        const QList<Text> expected = {{"VIVOZI-Ravor", 20, 20, 18}, {"Version 2.01", 170, 26, 11}};
        for (const Text &t : expected) {
            QLabel *l = Find(created, t.text);
            QVERIFY2(l, qPrintable(t.text));
            QCOMPARE(l->pos(), QPoint(t.left, t.top));
            QCOMPARE(l->font().pixelSize(), t.size);
            QCOMPARE(Rgb(l->palette().color(QPalette::WindowText)), textColor);
            QCOMPARE(Rgb(l->palette().color(QPalette::Window)), banner);
        }
    }

    void unknownCodesChangeNothing_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("5") << 5;
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
    }
    void unknownCodesChangeNothing() {
        QFETCH(int, code);
        const QList<QLabel *> before = PanelLabels();
        ShowLogo(code);
        // These are the values init() set, so a write of any other value would show.
        QCOMPARE(BannerColor(), 0x123456);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_LEFT), 7);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_TOP), 3);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_VISIBLE), 1);
        QVERIFY(Logo()->pixmap().isNull());
        QCOMPARE(CreatedSince(before).size(), 0);
    }

    // Each call draws its texts anew: the second set lies on the first.
    void secondCallCreatesASecondSet() {
        const QList<QLabel *> before = PanelLabels();
        ShowLogo(2);
        ShowLogo(2);
        const QList<QLabel *> created = CreatedSince(before);
        // Two calls with five texts each.
        QCOMPARE(created.size(), 10);
        int names = 0;
        for (QLabel *l : created) names += l->text() == "VIVOZI-Ravor";
        QCOMPARE(names, 2);
    }

    // A logo file that cannot be read leaves the picture empty and the rest
    // of the banner is still drawn.
    void missingLogoFileStillDrawsTheTexts() {
        QVERIFY(QFile::exists(binDir + "/ol.bmp"));
        QVERIFY(QFile::rename(binDir + "/ol.bmp", hiddenLogo()));
        const QList<QLabel *> before = PanelLabels();
        ShowLogo(2);
        // The file goes back before the first check of the result, because a failing check leaves
        // the function at once.
        QVERIFY(QFile::rename(hiddenLogo(), binDir + "/ol.bmp"));
        QVERIFY(Logo()->pixmap().isNull());
        QCOMPARE(BannerColor(), 0x0080FF);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_LEFT), 300);
        QCOMPARE(Attr(PANEL_LOGO, ATTR_TOP), 10);
        const QList<QLabel *> created = CreatedSince(before);
        QCOMPARE(created.size(), 5);
        QVERIFY(Find(created, "Zeziza GmbH"));
        QVERIFY(Find(created, "Version 2.01"));
    }

private:
    // Needs binDir, which initTestCase() fills in.
    QString hiddenLogo() const { return binDir + "/ol.bmp.hidden-by-test_logo"; }
    QString binDir;
};

QTEST_MAIN(LogoTest)
#include "test_logo.moc"
