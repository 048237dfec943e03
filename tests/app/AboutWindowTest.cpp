// The About window: one while it is open, a fresh one after it closed, and its texts from the resources.
#include "AboutWindowController.h"

#include "TestSupport.h"

#include <KXImageBox.h>

#include <Bundle.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

namespace about_window_test {

void closeAndSettle(AboutWindowController *controller)
{
    controller->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AboutWindowTest, OneWindowWhileOpenAndAFreshOneAfterItClosed)
{
    const QString resources = testsupport::makeTempDir(QStringLiteral("about"));
    testsupport::writeFile(resources + QStringLiteral("/Credits.html"),
                           "<p>Thanks to <a href=\"https://example.org\">all</a></p>");
    testsupport::writeFile(resources + QStringLiteral("/License.txt"), "Licence <b>text</b>");
    QImage icon(2, 1, QImage::Format_RGB32);
    icon.setPixel(0, 0, qRgb(255, 0, 0));
    icon.setPixel(1, 0, qRgb(0, 0, 255));
    ASSERT_TRUE(icon.save(resources + QStringLiteral("/icon.png")));
    platform::Bundle::mainBundle().setResourcePathForTesting(resources);

    AboutWindowController *first = AboutWindowController::aboutController();
    first->showWindow();
    // The program's picture fills its box, stretched: red on the left, blue on the right, top to bottom.
    const QImage shown = first->programImage->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    for (int y : {2, shown.height() / 2, shown.height() - 3}) {
        EXPECT_EQ(QColor(shown.pixel(2, y)).red(), 255) << y;
        EXPECT_EQ(QColor(shown.pixel(shown.width() - 3, y)).blue(), 255) << y;
    }
    EXPECT_EQ(AboutWindowController::aboutController(), first);
    EXPECT_TRUE(first->fVersionField->text().startsWith(QStringLiteral("Version ")));
    EXPECT_FALSE(first->fCopyrightField->text().isEmpty());
    EXPECT_TRUE(first->fTextView->toPlainText().contains(QStringLiteral("Thanks to all")));
    EXPECT_FALSE(first->fTextView->openLinks());
    // The licence button grew by 10 points beyond its title and keeps its right edge.
    EXPECT_EQ(first->fLicenseButton->width(), first->fLicenseButton->sizeHint().width() + 10);
    EXPECT_EQ(first->fLicenseButton->geometry().right() + 1, 400);
    first->showLicense();
    EXPECT_TRUE(first->fLicenseSheet->isVisible());
    EXPECT_EQ(first->fLicenseView->toPlainText(), QStringLiteral("Licence <b>text</b>")); // shown as plain text
    EXPECT_EQ(first->fLicenseCloseButton->text(), QStringLiteral("OK"));
    first->hideLicense();
    EXPECT_FALSE(first->fLicenseSheet->isVisible());

    closeAndSettle(first);
    EXPECT_EQ(AboutWindowController::existingController(), nullptr);
    AboutWindowController *second = AboutWindowController::aboutController();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->window(), nullptr);

    // Without its resources the texts stay empty.
    closeAndSettle(second);
    platform::Bundle::mainBundle().setResourcePathForTesting(testsupport::makeTempDir(QStringLiteral("empty")));
    AboutWindowController *bare = AboutWindowController::aboutController();
    EXPECT_TRUE(bare->fTextView->toPlainText().isEmpty());
    bare->showLicense();
    EXPECT_TRUE(bare->fLicenseView->toPlainText().isEmpty());
    bare->hideLicense();
    closeAndSettle(bare);
    platform::Bundle::mainBundle().setResourcePathForTesting(QString());
}

} // namespace about_window_test
