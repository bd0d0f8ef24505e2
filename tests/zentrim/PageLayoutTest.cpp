// SPDX-License-Identifier: GPL-3.0-or-later
// Where the pages' controls land, the rows the pages share among them: inside their frames and
// clear of each other on every page, the save file field up against its browse button.
#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <functional>
#include <memory>

#include "ControlIds.h"
#include "DlgRyn412.h"
#include "DlgRyn427.h"
#include "DlgRyn448.h"
#include "DlgRyn455.h"
#include "DlgRyn479.h"

namespace {

using PageFactory = std::function<CDlgRynFPGA*()>;

// Dialog units become pixels one length at a time: adjacent controls may share a pixel.
bool Overlap(const QRect& a, const QRect& b) {
    // Both rectangles lose their last column and row, so controls that share one edge pixel do not
    // count. For example, columns 0..10 and 10..20 become 0..9 and 10..19, which do not intersect.
    return a.adjusted(0, 0, -1, -1).intersects(b.adjusted(0, 0, -1, -1));
}

bool Inside(const QRect& frame, const QRect& rect) {
    // The frame grows by one pixel on every side. A control starting one pixel left of the frame
    // passes; one starting two pixels left fails.
    return frame.adjusted(-1, -1, 1, 1).contains(rect);
}

}  // namespace

// Lets QFETCH carry the page factory through the data table.
Q_DECLARE_METATYPE(PageFactory)

class PageLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsStayInsideTheirFramesAndClearOfEachOther_data();
    void controlsStayInsideTheirFramesAndClearOfEachOther();
};

// One row per page class. Each row gives a factory and the title of the frame that holds the
// save-file controls.
void PageLayoutTest::controlsStayInsideTheirFramesAndClearOfEachOther_data() {
    QTest::addColumn<PageFactory>("make");
    QTest::addColumn<QString>("acquisitionFrame");  // empty: the page saves no data
    QTest::newRow("Ryn412") << PageFactory([] { return new CDlgRyn412(nullptr, nullptr); })
                            << QString("Acquisition");
    QTest::newRow("Ryn427") << PageFactory([] { return new CDlgRyn427(nullptr, nullptr); })
                            << QString("Acquisition");
    QTest::newRow("Ryn448") << PageFactory([] { return new CDlgRyn448(nullptr, nullptr); })
                            << QString();
    QTest::newRow("Ryn455") << PageFactory([] { return new CDlgRyn455(nullptr, nullptr); })
                            << QString("Acquisition");
    QTest::newRow("Ryn479") << PageFactory([] { return new CDlgRyn479(nullptr, nullptr); })
                            << QString("Acquisition");
}

void PageLayoutTest::controlsStayInsideTheirFramesAndClearOfEachOther() {
    QFETCH(PageFactory, make);
    QFETCH(QString, acquisitionFrame);
    QWidget parent;
    CDlgRynFPGA* page = make();
    QVERIFY(page->Create(&parent));

    QList<QGroupBox*> frames;
    QList<QWidget*> controls;
    // Only direct children are taken, so controls are checked against group box geometry by
    // position, not by parentage.
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* frame = qobject_cast<QGroupBox*>(child)) {
            frames.append(frame);
        } else {
            controls.append(child);
        }
    }
    // qFatal aborts the whole run when a frame title is missing, rather than failing one row.
    const auto frame = [&](const QString& title) {
        for (QGroupBox* f : frames) {
            if (f->title() == title) {
                return f->geometry();
            }
        }
        qFatal("no frame %s", qPrintable(title));
    };
    const auto at = [&](int id) { return page->GetDlgItem(id)->geometry(); };

    for (int id :
         {IDC_BITSTREAM, IDC_BROWSE_BITSTREAM, IDC_QUICK_CONFIGURATION, IDC_CONFIGURE_FPGA}) {
        QVERIFY2(Inside(frame("FPGA Configuration"), at(id)), qPrintable(QString::number(id)));
    }
    if (!acquisitionFrame.isEmpty()) {
        for (int id : {IDC_SAVE_FILE, IDC_BROWSE_SAVE_FILE, IDC_ACQUIRE_DATA}) {
            QVERIFY2(Inside(frame(acquisitionFrame), at(id)), qPrintable(QString::number(id)));
        }
        // QRect::right is the last pixel column, so a browse button placed directly after the
        // field gives 1. Values 0 to 2 allow for rounding from dialog units.
        const int gap = at(IDC_BROWSE_SAVE_FILE).left() - at(IDC_SAVE_FILE).right();
        QVERIFY2(gap >= 0 && gap <= 2, qPrintable(QString::number(gap)));
        QCOMPARE(at(IDC_BROWSE_SAVE_FILE).top(), at(IDC_SAVE_FILE).top());
    }
    for (QGroupBox* f : frames) {
        // Default Values must sit below every frame.
        QVERIFY(at(IDC_DEFAULT_VALUES).top() > f->geometry().bottom());
    }

    for (QWidget* control : controls) {
        // Skipped because it lies below the frames by design and so sits in none of them.
        if (page->GetDlgItem(IDC_DEFAULT_VALUES) == control) {
            continue;
        }
        bool framed = false;
        for (QGroupBox* f : frames) {
            framed = framed || Inside(f->geometry(), control->geometry());
        }
        QVERIFY2(framed, qPrintable(control->objectName()));
    }
    // Each pair of non-frame controls is checked once.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QVERIFY2(!Overlap(controls[i]->geometry(), controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + " " + controls[j]->objectName()));
        }
    }
}

int main(int argc, char** argv) {
    // Falls back to the offscreen platform, so the widgets can be built without a display unless a
    // platform is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    PageLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PageLayoutTest.moc"
