#include "ActionButton.h"

#include <QAction>

TActionButton::TActionButton(QAction* action, QWidget* parent)
    : QPushButton(parent)
    , fAction(action)
{
    follow();
    connect(action, &QAction::changed, this, &TActionButton::follow);
    connect(this, &QPushButton::clicked, action, &QAction::trigger);
}

void TActionButton::follow()
{
    setText(fAction->text());
    setIcon(fAction->icon());
    setEnabled(fAction->isEnabled());
}

QAction* namedAction(QWidget* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* namedAction(QWidget* owner, const char* name, QStyle::StandardPixmap picture,
                     const QString& caption)
{
    QAction* action = namedAction(owner, name, caption);
    action->setIcon(owner->style()->standardIcon(picture));
    return action;
}
