// A label of a fixed number of lines: its height never follows its text, a text that needs more lines has
// its last line elided and shows whole on hover, and hidden it keeps its room in its layout.

#include "Views/Common/FixedLinesLabel.h"
#include "Views/ViewTestSupport.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Kestrova;
using namespace KestrovaTest;

namespace {

struct TextCase
{
    const char *name;
    QString text;
    QStringList shown; // empty: the last shown line is elided (checked apart)
    bool elided;
};

TEST(FixedLinesLabelTest, KeepsItsHeightAndShowsWhatFits)
{
    const QString longText = QStringLiteral("The collection is busy or locked by another program. ").repeated(6);
    const TextCase cases[] = {
        { "no text", QString(), {}, false },
        { "a word", QStringLiteral("Busy"), { QStringLiteral("Busy") }, false },
        { "two lines of their own", QStringLiteral("First\nSecond"),
            { QStringLiteral("First"), QStringLiteral("Second") }, false },
        // Nothing left out: the breaks past the room join the last line.
        { "more line breaks than the room", QStringLiteral("First\nSecond\nThird"),
            { QStringLiteral("First"), QStringLiteral("Second Third") }, false },
        { "a text many times wider", longText, {}, true },
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new FixedLinesLabel(2, &window);
    auto *below = new QPushButton(QStringLiteral("Below"), &window);
    layout->addWidget(label);
    layout->addWidget(below);
    layout->addStretch(1);
    window.resize(240, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int height = label->height();
    const QPoint belowAt = below->pos();
    EXPECT_EQ(height, 2 * label->fontMetrics().lineSpacing());

    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        label->setText(c.text);
        drainEvents();
        EXPECT_EQ(label->height(), height);
        EXPECT_EQ(below->pos(), belowAt);
        EXPECT_EQ(label->isElided(), c.elided);
        const QStringList shown = label->shownLines();
        if (!c.elided) {
            EXPECT_EQ(shown, c.shown);
            continue;
        }
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown.back().endsWith(QChar(0x2026))) << qPrintable(shown.back());
        for (const QString &line : shown)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
        // Hovered, it shows the whole text.
        QHelpEvent hover(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
        QCoreApplication::sendEvent(label, &hover);
        EXPECT_EQ(QToolTip::text(), c.text);
        QToolTip::hideText();
    }

    label->hide();
    drainEvents();
    EXPECT_EQ(below->pos(), belowAt) << "hidden, it keeps its room";
}

} // namespace
