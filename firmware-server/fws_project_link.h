#ifndef FWS_PROJECT_LINK_H
#define FWS_PROJECT_LINK_H

class FWSPoolItem;
class ProjectSpec;

// What a device pool needs of the project it belongs to. The manager's
// project document (KzProject) derives from it, so that this library does
// not depend on the manager: the pool reads the project's description (its
// name, version, files and output folder) and, when the pool goes away
// first, tells the project with setPool(nullptr).
//
// The two point at each other without owning each other: a project that is
// destroyed first calls FWSPoolItem::projectDestroyed().
class FWSProjectLink
{
public:
    virtual const ProjectSpec &spec() const = 0;
    virtual void setPool(FWSPoolItem *pool) = 0;

protected:
    ~FWSProjectLink() = default;
};

#endif
