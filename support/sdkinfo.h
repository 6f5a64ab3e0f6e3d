#ifndef VZ_SDKINFO_H
#define VZ_SDKINFO_H

#include <QList>
#include <QString>
#include <QStringList>

class ProjectSpec;

// One installed SDK, a folder named "sdk-" + major.minor.patch + "#" + tag
// in the SDK repository (Tools::vantrelSDKRepositoryDir).
class SDKInfo
{
public:
    QString path;      // the SDK folder
    QString version;   // the folder name without "sdk-", e.g. 2.4.1#r1234
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    QString tag;       // everything after the '#'; never empty when valid

    SDKInfo() = default;

    // Parses a folder name; on failure the description is unchanged.
    bool initVersion(const QString &folderName);
    // Parses the last component of a folder path and keeps the path as given.
    bool init(const QString &path);
    // Parses the first component of a member name inside an SDK archive;
    // the path becomes the repository folder plus that component.
    bool initFromArchivedFileName(const QString &memberName);

    // Version order: numbers first, then the tags as texts.
    bool operator<(const SDKInfo &other) const;

    // The installed SDKs of the repository, newest first.
    static QList<SDKInfo> sdkInfolist();
    // Their version texts, in the same order.
    static QStringList sdkList();

    // The SDK documentation start page of a project, or empty with a message
    // in *error. Defined with the project description, which it needs.
    static QString docPath(const ProjectSpec &spec, QString *error);
};

#endif
