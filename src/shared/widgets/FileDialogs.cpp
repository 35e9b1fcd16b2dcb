#include "FileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace {

TFileDialogs::Answerer& answerer()
{
    static TFileDialogs::Answerer bound;
    return bound;
}

QString ask(QWidget* parent, const TFileDialogs::Request& request)
{
    if (answerer()) {
        return answerer()(request);
    }
    const bool save = request.kind == TFileDialogs::Request::Kind::Save;
    QFileDialog dialog(parent, request.caption, request.proposed, request.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's own columns cut a file's size, type and date short: they take what they show, the
    // name the rest. Only Qt's own dialog has the list; a dialog of the system has none.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 440)));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TFileDialogs::setAnswerer(Answerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}

QString TFileDialogs::getOpenFileName(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter)
{
    return ask(parent, {Request::Kind::Open, caption, folder, filter, QString()});
}

QString TFileDialogs::getSaveFileName(QWidget* parent, const QString& caption,
                                      const QString& proposed, const QString& filter,
                                      const QString& defaultSuffix)
{
    return ask(parent, {Request::Kind::Save, caption, proposed, filter, defaultSuffix});
}
