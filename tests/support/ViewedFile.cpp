#include "ViewedFile.h"

#include <QFile>
#include <gtest/gtest.h>

ViewedFile::ViewedFile(const QString& path)
{
    auto* held = new QFile(path);
    EXPECT_TRUE(held->open(QIODevice::ReadOnly)) << path.toStdString();
    fHeld = held;
}

ViewedFile::~ViewedFile()
{
    delete static_cast<QFile*>(fHeld);
}
