// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QProxyStyle>

#include <map>

namespace toolkit {

QPixmap ProgramPicture(const QString& name) {
    // Several windows made at start-up show the same pictures: each is decoded once. Kept as
    // images, which outlive the application safely.
    static std::map<QString, QImage> decoded;
    auto known = decoded.find(name);
    if (known == decoded.end()) {
        QImageReader reader(QStringLiteral(":/pictures/") + name,
                            QFileInfo(name).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false); // else every plug-in is asked about the format
        known = decoded.emplace(name, reader.read()).first;
    }
    return QPixmap::fromImage(known->second);
}

QIcon ProgramIcon(const QString& name) {
    return QIcon(ProgramPicture(name));
}

namespace {

class ProgramPictureStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                       const QWidget* widget) const override {
        switch (picture) {
        case SP_DialogOkButton:
            return ProgramIcon(kOkPicture);
        case SP_DialogCancelButton:
            return ProgramIcon(kCancelPicture);
        case SP_DialogHelpButton:
            return ProgramIcon(kHelpPicture);
        case SP_DialogIgnoreButton:
            return ProgramIcon(kIgnorePicture);
        case SP_ToolBarHorizontalExtensionButton:
            return ProgramIcon(QStringLiteral("extension.png"));
        default:
            return QProxyStyle::standardIcon(picture, option, widget);
        }
    }
};

} // namespace

void UseProgramPictures() {
    QApplication::setStyle(new ProgramPictureStyle); // the application owns it
}

} // namespace toolkit
