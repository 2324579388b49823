#pragma once
// The project tree: root "Проекты", objects, substations, connections and
// devices, each node named as its folder. A plain item model, so that a tree
// view shows it; the rules that touch the disk live in ProjectEditor.
#include "projects/ordercode.h"

#include <QAbstractItemModel>
#include <memory>
#include <vector>

enum NodeKind : int { KindRoot = 0, KindObject = 1, KindSubstation = 2, KindConnection = 3, KindDevice = 4 };

struct ProjectNode
{
    int kind = KindRoot;
    QString text;
    // A device whose "Path.ini" names other places than its folders: what the
    // file says, for the warning mark. Empty when the two agree.
    QString pathIniNote;
    ProjectNode *parent = nullptr;
    std::vector<std::unique_ptr<ProjectNode>> children;

    int row() const;
};

class ProjectTree : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, MismatchRole };

    explicit ProjectTree(QObject *parent = nullptr);
    ~ProjectTree() override;

    // Back to the root alone.
    void clear();
    QModelIndex rootIndex() const;

    ProjectNode *node(const QModelIndex &index) const;
    int kind(const QModelIndex &index) const;
    QString text(const QModelIndex &index) const;

    QModelIndex addChild(const QModelIndex &parent, int kind, const QString &text);
    void removeNode(const QModelIndex &index);
    void removeChildren(const QModelIndex &index);
    void setText(const QModelIndex &index, const QString &text);
    void setPathIniNote(const QModelIndex &index, const QString &note);
    QString pathIniNote(const QModelIndex &index) const;

    // The child of parent with exactly this text.
    QModelIndex child(const QModelIndex &parent, const QString &text) const;
    // True when a child of parent other than except shares a folder with text
    // (whatever its kind, letter case aside).
    bool hasTwin(const QModelIndex &parent, const QString &text, const QModelIndex &except = {}) const;
    // A device node with this name anywhere in the tree.
    bool hasDevice(const QString &name) const;
    // The device nodes of the subtree of index, in tree order.
    QList<QModelIndex> devicesBelow(const QModelIndex &index) const;
    QList<QModelIndex> allNodes() const;

    // The folder path relative to the project root ("a/b/"), recording the
    // names of the path by kind.
    QString NodePath(const QModelIndex &index, DevicePlaceNames *names = nullptr) const;

    // In-place editing is possible only while the tree is made editable.
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // An in-place edit ended with a new text; the node still shows the old one.
    void textEdited(const QModelIndex &index, const QString &oldText, const QString &newText);

private:
    QModelIndex indexOf(const ProjectNode *node) const;

    ProjectNode m_top; // holds the root node as its only child
    bool m_editable = false;
};
