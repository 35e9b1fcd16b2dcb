#pragma once

#include <QPushButton>
#include <QStyle>

class QAction;

// A push button that stands for an action: it shows the action's text, picture and enabled
// state, and a click triggers the action.
class TActionButton final : public QPushButton {
    Q_OBJECT

public:
    TActionButton(QAction* action, QWidget* parent);

private:
    void follow();

    QAction* fAction;
};

// An action of `owner` known by its object name, with a standard picture of the style or, for
// one whose picture is set later, none.
QAction* namedAction(QWidget* owner, const char* name, const QString& caption);
QAction* namedAction(QWidget* owner, const char* name, QStyle::StandardPixmap picture,
                     const QString& caption);
