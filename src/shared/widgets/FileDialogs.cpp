#include "FileDialogs.h"

#include <QFileDialog>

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
