/*
 * Checks the small shared view pieces: hex codes turned into swatch colours, the swatch and
 * condition badge as drawn pixels, the price label's text and digits, the palette helpers of
 * ViewStyle, and the piece-count texts. The free render helper paints a widget at its size hint
 * onto a white image so that tests can read single pixels. SmallViewsTest installs the app's
 * translations before each test, because expected texts such as "New/Sealed" and the qtTrId
 * accessibility template are compared against translated strings.
 */
#include "ViewModels/Formatters.h"
#include "Views/Common/ColorSwatch.h"
#include "Views/Common/ConditionBadge.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"
#include "Views/ViewTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

using Kestrova::ColorSwatch;
using Kestrova::ConditionBadge;
using Kestrova::PriceLabel;
using KestrovaCore::Decimal;
using KestrovaCore::OverallCondition;

namespace {

// Per the cases: a "#" or non-hex start gives black, while a "0x" prefix, leading spaces and
// trailing text are accepted. Only the low six hex digits count, so "12345678" gives 0x34, 0x56,
// 0x78.
struct HexCase
{
    const char *code;
    QColor expected;
};

class ColorFromHexTest : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(ColorFromHexTest, ReadsTheLeadingHexNumber)
{
    const HexCase &c = GetParam();
    const QColor color = ColorSwatch::colorFromHex(QString::fromUtf8(c.code));
    // Comparing rgba() also compares alpha, so every result must be fully opaque, as QColor(r, g,
    // b) is.
    EXPECT_EQ(color.rgba(), c.expected.rgba()) << c.code << " gave " << qPrintable(color.name());
}

INSTANTIATE_TEST_SUITE_P(Codes, ColorFromHexTest,
    ::testing::Values(HexCase { "FF0000", QColor(255, 0, 0) }, HexCase { "808080", QColor(128, 128, 128) },
        HexCase { "ffffff", QColor(255, 255, 255) }, HexCase { "#FF0000", QColor(0, 0, 0) },
        HexCase { "", QColor(0, 0, 0) }, HexCase { "xyz", QColor(0, 0, 0) },
        HexCase { "12345678", QColor(0x34, 0x56, 0x78) }, HexCase { "0x00ff00", QColor(0, 255, 0) },
        HexCase { "  0000FF", QColor(0, 0, 255) }, HexCase { "C91A09 trailing", QColor(0xC9, 0x1A, 0x09) },
        // Far more digits than 64 bits hold: the low six still decide.
        HexCase { "FFFFFFFFFFFFFFFFFFFFFF123456", QColor(0x12, 0x34, 0x56) }));

// Polishing first lets style-dependent metrics settle before sizeHint() is read. The white fill is
// what any pixel the widget leaves unpainted reads as.
QImage render(QWidget &widget)
{
    widget.ensurePolished();
    widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

class SmallViewsTest : public ::testing::Test
{
protected:
    void SetUp() override { Kestrova::KestrovaApp::installTranslations(); }
};

TEST_F(SmallViewsTest, SwatchIsACircleOfItsColourWithAFaintOutline)
{
    ColorSwatch swatch(QStringLiteral("C91A09"), 32);
    EXPECT_EQ(swatch.sizeHint(), QSize(32, 32));
    const QImage image = render(swatch);
    // With a 32-pixel swatch the centre is (16, 16). Corner pixel (1, 1) lies about 21 pixels from
    // it, past the radius of 16, so it must stay white.
    EXPECT_EQ(image.pixelColor(16, 16), QColor(0xC9, 0x1A, 0x09));
    // Outside the circle the white underneath shows.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    // On the edge the outline darkens the fill slightly (text colour at 20%).
    const QColor edge = image.pixelColor(16, 0);
    // (16, 0) is the top of the circle, where the outline blends over the fill; only a change from
    // the pure fill is asserted.
    EXPECT_NE(edge, QColor(0xC9, 0x1A, 0x09));
}

TEST_F(SmallViewsTest, ConditionBadgeNamesTheConditionInItsColour)
{
    struct Case
    {
        OverallCondition condition;
        QString text;
        QColor color;
    };
    for (const Case &c : { Case { OverallCondition::new_, QStringLiteral("New/Sealed"), Kestrova::ViewStyle::green() },
             Case { OverallCondition::used, QStringLiteral("Used"), Kestrova::ViewStyle::blue() } }) {
        ConditionBadge badge(c.condition);
        EXPECT_EQ(ConditionBadge::text(c.condition), c.text);
        // The accessible name is the translated template with the condition text filled in.
        EXPECT_EQ(badge.accessibleName(), qtTrId("accessibility.condition.%@").arg(c.text));
        EXPECT_TRUE(badge.accessibleName().contains(c.text));
        const QImage image = render(badge);
        // The capsule's fill is the colour at 15% over white; some text pixels are the full colour.
        const QColor fill = image.pixelColor(image.width() / 2, 1);
        // A channel sum below 765 means the top-middle pixel is not pure white. Lightness above
        // 200 means it is only a light tint of the colour.
        EXPECT_LT(fill.red() + fill.green() + fill.blue(), 3 * 255);
        EXPECT_GT(fill.lightness(), 200);
        bool fullColour = false;
        // The scan stops at the first pixel exactly equal to the condition's colour.
        for (int y = 0; y < image.height() && !fullColour; ++y)
            for (int x = 0; x < image.width() && !fullColour; ++x)
                fullColour = image.pixelColor(x, y) == c.color;
        EXPECT_TRUE(fullColour) << qPrintable(c.text);
        KestrovaTest::saveScreenshot(&badge,
            QStringLiteral("condition-badge-")
                + (c.condition == OverallCondition::new_ ? QStringLiteral("new") : QStringLiteral("used")));
    }
}

TEST_F(SmallViewsTest, BadgeFollowsAChangedCondition)
{
    ConditionBadge badge(OverallCondition::new_);
    const QSize newSize = badge.sizeHint();
    badge.setCondition(OverallCondition::used);
    EXPECT_EQ(badge.accessibleName(), ConditionBadge::accessibleText(OverallCondition::used));
    // The size hint follows the text, and "Used" is shorter than "New/Sealed".
    EXPECT_NE(badge.sizeHint(), newSize);
}

TEST_F(SmallViewsTest, PriceLabelShowsTheFormattedPriceOrNA)
{
    PriceLabel none;
    EXPECT_EQ(none.text(), QStringLiteral("N/A"));
    PriceLabel euros(Decimal::parse("1234.5").value(), QStringLiteral("EUR"));
    // The expected text comes from the shared formatter, so the label must format prices the same
    // way other views do.
    EXPECT_EQ(euros.text(), Kestrova::Formatters::formatPrice(Decimal::parse("1234.5").value(), QStringLiteral("EUR")));
    EXPECT_NE(euros.text(), QStringLiteral("N/A"));
    // Clearing the price with nullopt returns the label to "N/A".
    euros.setPrice(std::nullopt, QStringLiteral("EUR"));
    EXPECT_EQ(euros.text(), QStringLiteral("N/A"));
    EXPECT_EQ(euros.textFormat(), Qt::PlainText);
    // Every digit is as wide as every other.
    const QFontMetrics metrics(euros.font());
    // Equal widths for "1111" and "8888" show the label's font uses digits of one width, so prices
    // line up.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("8888")));
}

// A text colour set on a container reaches the labels inside, not the text of its buttons; a button's own
// text colour leaves the labels' colour as it was.
TEST_F(SmallViewsTest, TextColoursReachLabelsAndButtonsApart)
{
    namespace ViewStyle = Kestrova::ViewStyle;
    QWidget box;
    auto *label = new QLabel(QStringLiteral("Label"), &box);
    auto *button = new QPushButton(QStringLiteral("Button"), &box);
    const QColor buttonText = button->palette().color(QPalette::ButtonText);
    const QColor windowText = box.palette().color(QPalette::WindowText);

    // The colour set on the container reaches the child label's WindowText, while the button's
    // ButtonText keeps its earlier value.
    ViewStyle::setTextColor(&box, ViewStyle::red());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ViewStyle::red());
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), buttonText);

    ViewStyle::setButtonTextColor(button, ViewStyle::green());
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), ViewStyle::green());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ViewStyle::red());

    QWidget plain;
    const QColor dimmed = ViewStyle::secondaryText(plain.palette());
    // dimText applies the secondary colour derived from the widget's own palette. The NE check
    // makes sure that colour actually differs from normal text.
    ViewStyle::dimText(&plain);
    EXPECT_EQ(plain.palette().color(QPalette::WindowText), dimmed);
    EXPECT_NE(dimmed, windowText);

    // Passing an invalid QColor makes styledLabel use the dimmed secondary colour, as the next
    // check asserts.
    auto *styled = ViewStyle::styledLabel(QStringLiteral("x"), ViewStyle::caption(), QColor(), &plain);
    EXPECT_EQ(styled->palette().color(QPalette::WindowText), dimmed);
    EXPECT_EQ(styled->font(), ViewStyle::caption());
    EXPECT_EQ(styled->textFormat(), Qt::PlainText);
}

// A set's piece count on its tile (owned and catalog) and in the catalog detail reads in the singular for one
// piece, and shows the number grouped for the locale.
TEST_F(SmallViewsTest, PieceCountsReadInTheSingularForOne)
{
    namespace Texts = Kestrova::ViewTexts;
    // 0 and 2 read in the plural and 1 in the singular; 1234 is grouped by the current locale's
    // QLocale().toString.
    const struct
    {
        qint64 pieces;
        QString text;
    } cases[] = {
        { 0, QStringLiteral("0 pieces") },
        { 1, QStringLiteral("1 piece") },
        { 2, QStringLiteral("2 pieces") },
        { 1234, QLocale().toString(1234) + QStringLiteral(" pieces") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pieces);
        // All four piece-count texts (owned tile, catalog tile, catalog detail, overview) must
        // give the same result for each count.
        EXPECT_EQ(Texts::ownedPieceCount(c.pieces), c.text);
        EXPECT_EQ(Texts::catalogPieceCount(c.pieces), c.text);
        EXPECT_EQ(Texts::catalogDetailPieceCount(c.pieces), c.text);
        EXPECT_EQ(Texts::overviewPieceCount(c.pieces), c.text);
    }
}

} // namespace
