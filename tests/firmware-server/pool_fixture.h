#ifndef TEST_POOL_FIXTURE_H
#define TEST_POOL_FIXTURE_H

// A stand-in for the manager's project document, as the pools see it, and
// helpers that build pools and devices for the firmware server tests.

#include "fws_pool_writer.h"
#include "fws_project_link.h"
#include "fws_state.h"
#include "fws_state_model.h"
#include "project_spec.h"

#include <QBuffer>
#include <QObject>

class FakeProject : public QObject, public FWSProjectLink
{
public:
    explicit FakeProject(const QString &projectFile, const QString &name = QStringLiteral("demo"))
    {
        s.projectFile = projectFile;
        s.name = name;
    }
    ~FakeProject() override
    {
        if (attached)
            attached->projectDestroyed();
    }
    const ProjectSpec &spec() const override { return s; }
    void setPool(FWSPoolItem *pool) override
    {
        attached = pool;
        if (pool)
            // Saves as soon as the pool becomes dirty, as the project does.
            QObject::connect(pool, &FWSPoolItem::dirtyChanged, this, [pool](bool dirty) {
                if (dirty)
                    pool->savePool();
            });
    }

    ProjectSpec s;
    FWSPoolItem *attached = nullptr;
};

inline FWSClientItem *addDevice(FWSPoolItem *pool, quint64 mac, bool enabled = true)
{
    auto *c = new FWSClientItem;
    c->info.mac = Mac(mac);
    c->enabled = enabled;
    pool->addClient(c);
    return c;
}

inline IPv4 ip(const char *text)
{
    IPv4 a;
    a.fromString(text);
    return a;
}

// The pool state file of a pool as bytes.
inline QByteArray poolBytes(const FWSPoolItem &pool)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FWSPoolWriter writer(pool);
    writer.save(&buffer);
    return bytes;
}

#endif
