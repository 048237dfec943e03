#pragma once

#include "Image.h"
#include "KXViewShadowView.h"
#include "View.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>

class KXAlertBar;
class KXAlertBarButton;
class KXAlertBarTextField;

// The view of one alert bar: a full-width strip coloured by the alert's kind, with a glossy upper half,
// faint scanlines, a light and dark lip along the bottom, a centred white message and up to two buttons.
// For progress alerts the part not yet done is darkened, with a soft fade at the boundary. The view
// keeps its own 15-point shadow, which the bar places under it.
class KXAlertBarView : public platform::View
{
    Q_OBJECT

public:
    enum Kind { Success = 0, Failure = 1, Status = 2, Undo = 3 };

    static constexpr qreal kDefaultHeight = 30.0;
    static constexpr qreal kShadowHeight = 15.0;
    static constexpr qreal kControlSpacing = 15.0;
    static constexpr qreal kButtonExtraWidth = 10.0;

    explicit KXAlertBarView(const QRectF &frame = QRectF(0, 0, 300, kDefaultHeight));
    ~KXAlertBarView() override;

    KXAlertBar *alertBar() const { return m_alertBar; }
    void setAlertBar(KXAlertBar *bar) { m_alertBar = bar; }
    KXAlertBarTextField *textField() const { return m_textField; }
    KXAlertBarButton *buttonOne() const { return m_buttonOne; }
    KXAlertBarButton *buttonTwo() const { return m_buttonTwo; }
    KXViewShadowView *shadowView() const { return m_shadowView.data(); }

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    float progress() const { return m_progress; }
    // A negative progress is taken as its absolute value.
    void setProgress(float progress);

    QString text() const;
    void setText(const QString &text);
    QString buttonOneTitle() const;
    QString buttonTwoTitle() const;
    // A title shows the button; a null title hides it (the old title stays).
    void setButtonOneTitle(const QString &title);
    void setButtonTwoTitle(const QString &title);

    void willOpen();
    void didOpen();
    void willClose();
    void didClose() { }

    void sizeControls();
    void positionControls();
    // The text field as wide as its text, but no wider than the bar leaves it beside the buttons.
    void fitText();

    platform::Image backgroundGradientImage() const;
    platform::Image progressFadeImage() const;

    bool isOpaque() const override { return true; }

    // The colour of a kind (status blue for kinds outside the known ones).
    static QColor colorForType(int type);

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    KXAlertBar *m_alertBar = nullptr;
    KXAlertBarTextField *m_textField;
    KXAlertBarButton *m_buttonOne;
    KXAlertBarButton *m_buttonTwo;
    platform::Image m_backgroundGradient;
    platform::Image m_progressFade;
    int m_type = Status;
    QPointer<KXViewShadowView> m_shadowView;
    float m_progress = 1.0f;
    QMetaObject::Connection m_frameObservation;
};
