#pragma once
// The frame shared by the working screens: the side menu, a coloured page, an app bar
// with a centred white bold title and white icons (optional refresh and print buttons,
// the home button "الشاشة الرئيسية"), a spinner while the store the screen reads is
// loading, and a red notice with a retry action when the store's last load failed.
// The dark variant (treasury and bank) has a dark bar on a dark page.
#include <QPointer>
#include <QWidget>
#include <functional>

class PublishingDrawer;
class PublishingProvider;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class Spinner;

class ScreenFrame : public QWidget
{
    Q_OBJECT
public:
    enum class Variant {
        Standard, // grey page 0xFF666666, orange bar 0xFFEA580C
        Dark, // page 0xFF0F172A, bar 0xFF1E293B
        Statistics, // grey page 0xFF808080, orange bar
        Home, // the dashboard: dark blue page, transparent bar, no home button
        Plain, // light page, transparent bar with indigo text
    };

    explicit ScreenFrame(const QString &title, Variant variant = Variant::Standard, QWidget *parent = nullptr);

    Variant variant() const { return m_variant; }
    QString title() const;
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }

    // App-bar buttons, added at the end side before the home button.
    QToolButton *addRefreshButton(const QString &tooltip = QStringLiteral("تحديث"));
    QToolButton *addPrintButton(const QString &tooltip = QStringLiteral("طباعة"));
    QToolButton *addActionButton(const QString &iconName, const QString &tooltip);
    void addActionWidget(QWidget *widget);
    QToolButton *homeButton() const { return m_home; }
    QToolButton *menuButton() const { return m_menu; }

    // The screen's own content under the app bar.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }

    // Spinner in place of the body.
    void setLoading(bool loading);
    bool isLoading() const;
    // A red notice above the body with the action "إعادة المحاولة"; empty text hides it.
    void setLoadFailure(const QString &text);
    QString loadFailure() const;
    QPushButton *retryButton() const { return m_retry; }

    // Follows a store: after each of its changed() signals the spinner shows while
    // `isLoading()` is true and the notice shows `failure()`; the retry action calls
    // `retry`. Either function may be empty.
    template <typename Store>
    void bindStore(Store *store, std::function<bool()> isLoading, std::function<QString()> failure = {},
                   std::function<void()> retry = {})
    {
        setStoreBinding(std::move(isLoading), std::move(failure), std::move(retry));
        connect(store, &Store::changed, this, &ScreenFrame::refreshStoreBinding);
    }
    // bindStore() for the shared business store: spinner during its full load, its last
    // load failure, and a new full load on retry.
    void bindPublishingProvider(PublishingProvider *store);
    // Applies the bound store's state again (also run after each changed()).
    void refreshStoreBinding();

    // The side menu, made when first opened. Opening it puts the focus on its first entry;
    // closing it gives the focus back to the menu button when the menu had it.
    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;
    PublishingDrawer *drawer() const { return m_drawer; }

    // The home action: clears the navigation stack and shows a new dashboard.
    static void goHome(QWidget *context);

signals:
    void refreshRequested();
    void printRequested();
    void retryRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildAppBar(const QString &title);
    void addHomeButton();
    QWidget *buildFailureNotice(QWidget *content);
    QWidget *buildBodyStack(QWidget *content);
    void setStoreBinding(std::function<bool()> isLoading, std::function<QString()> failure,
                         std::function<void()> retry);
    void placeDrawer();
    QToolButton *makeBarButton(const QString &iconName, const QString &tooltip);

    Variant m_variant;
    QWidget *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QToolButton *m_menu = nullptr;
    QToolButton *m_home = nullptr;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    QPushButton *m_retry = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinnerPage = nullptr;
    QWidget *m_bodyHolder = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_scrim = nullptr;
    PublishingDrawer *m_drawer = nullptr;
    std::function<bool()> m_isLoading;
    std::function<QString()> m_failure;
    std::function<void()> m_retryAction;
};
