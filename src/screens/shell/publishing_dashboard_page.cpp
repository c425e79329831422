/*
 * Builds the home screen and keeps it in step with two providers. The constructor lays out the
 * widgets once, and render() fills in what can change: the title, the company name lines and the
 * logo. A changed signal from either provider leads back to render(), which reads both again, so
 * the page holds no copy of their data beyond what its widgets show. Logging out goes through the
 * user provider first and then swaps the page for the login screen.
 */
#include "screens/shell/publishing_dashboard_page.h"

#include "domain/company_name.h"
#include "providers/app_settings_provider.h"
#include "providers/user_provider.h"
#include "widgets/app_shell.h"
#include "widgets/navigator.h"
#include "widgets/scaled_text_label.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Clips by drawing the source through a rounded path onto a second pixmap of the same size; the
// source itself is not changed.
QPixmap rounded(const QPixmap &source, qreal radius)
{
    QPixmap result(source.size());
    // A new pixmap starts with undefined pixels, so without this fill the four corners outside the
    // path could show garbage.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(result.rect()), radius, radius);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, source);
    return result;
}
}

PublishingDashboardPage::PublishingDashboardPage(UserProvider *users, AppSettingsProvider *identity, QWidget *parent)
    : ScreenFrame(QString(), Variant::Home, parent), m_users(users), m_identity(identity)
{
    setObjectName(QStringLiteral("PublishingDashboardPage"));

    QColor translucent = Theme::white;
    translucent.setAlphaF(0.85f);
    m_logout = new QPushButton(Theme::icon(QStringLiteral("log-out"), translucent, 20), QStringLiteral("خروج"));
    m_logout->setObjectName(QStringLiteral("DashboardLogoutButton"));
    m_logout->setProperty("kind", "onDark");
    addActionWidget(m_logout);
    connect(m_logout, &QPushButton::clicked, this, &PublishingDashboardPage::logout);

    auto *scroll = new QScrollArea;
    // The content stretches with the viewport, which gives the stretch between the two groups room
    // to work; a window too short for both groups scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 12, 24, 12);
    // With no automatic spacing, the gaps are just the explicit ones below. They stay when the
    // second name line is hidden, so the tile then sits 4 + 12 = 16 pixels under the first line.
    layout->setSpacing(0);

    // Top group: the company name and the logo tile.
    m_line1 = new ScaledTextLabel(QString(), Theme::font(28, true), Theme::white, content);
    m_line1->setObjectName(QStringLiteral("CompanyNameLine1"));
    m_line2 = new ScaledTextLabel(QString(), Theme::font(28, true), Theme::white, content);
    m_line2->setObjectName(QStringLiteral("CompanyNameLine2"));
    layout->addWidget(m_line1);
    layout->addSpacing(4);
    layout->addWidget(m_line2);
    layout->addSpacing(12);
    auto *tile = new QFrame(content);
    tile->setObjectName(QStringLiteral("LogoTile"));
    // The #LogoTile selector keeps the background and the rounded border off the label inside the
    // tile.
    tile->setStyleSheet(QStringLiteral("#LogoTile { background: %1; border-radius: 24px; }").arg(Theme::white.name()));
    auto *shadow = new QGraphicsDropShadowEffect(tile);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor::fromRgba(Palette::withAlpha(Palette::black, 70)));
    tile->setGraphicsEffect(shadow);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(20, 16, 20, 16);
    m_logo = new QLabel(tile);
    m_logo->setObjectName(QStringLiteral("DashboardLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(m_logo);
    layout->addWidget(tile, 0, Qt::AlignHCenter);

    layout->addStretch(1);

    // Bottom group: the product name and image.
    auto *product = new QLabel(QStringLiteral("rivozarade"), content);
    product->setFont(Theme::font(22, true));
    product->setProperty("role", "onDark");
    product->setAlignment(Qt::AlignCenter);
    layout->addWidget(product);
    auto *subtitle = new QLabel(QStringLiteral("برنامج حسابات الناشرين 2026"), content);
    subtitle->setFont(Theme::font(14));
    subtitle->setProperty("role", "onDarkMuted");
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    layout->addSpacing(12);
    auto *image = new QLabel(content);
    image->setObjectName(QStringLiteral("DashboardImage"));
    image->setPixmap(
        rounded(QPixmap(QStringLiteral(":/assets/images/logo_1.jpg")).scaledToHeight(40, Qt::SmoothTransformation), 8));
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);

    scroll->setWidget(content);
    setBody(scroll);

    connect(m_users, &UserProvider::changed, this, &PublishingDashboardPage::render);
    connect(m_identity, &AppSettingsProvider::changed, this, &PublishingDashboardPage::render);
    // Must come last: render() writes to both name labels and the logo label, which have to exist
    // by then.
    render();
}

QPair<QString, QString> PublishingDashboardPage::companyNameLines(const QString &companyName)
{
    return CompanyName::companyNameLines(companyName);
}

QStringList PublishingDashboardPage::shownNameLines() const
{
    // Uses isHidden() rather than isVisible(): it reports what render() set, even while the page
    // itself is not on screen, when isVisible() would be false for both labels.
    QStringList lines{m_line1->text()};
    if (!m_line2->isHidden()) lines << m_line2->text();
    return lines;
}

void PublishingDashboardPage::render()
{
    const auto &user = m_users->currentUser();
    // With no current user the title is empty, so render() can run on a change that leaves nobody
    // logged in.
    setTitle(user ? user->displayName : QString());
    const auto [first, second] = companyNameLines(m_identity->companyName());
    m_line1->setText(first);
    m_line2->setText(second);
    // A one-line name gives an empty second part. Hiding that label removes its height and makes
    // shownNameLines() return a single entry.
    m_line2->setVisible(!second.isEmpty());
    m_logo->setPixmap(m_identity->buildLogo(64));
}

void PublishingDashboardPage::logout()
{
    m_users->logout();
    // A page that is in no navigator still logs the user out, but no screen is replaced.
    if (Navigator *nav = Navigator::of(this)) nav->replace(AppShell::instance()->loginScreen());
}
