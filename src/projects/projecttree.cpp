/*
 * Keeps the project hierarchy as ProjectNode objects, each owning its children through unique_ptr,
 * under a hidden m_top whose only child is the "Проекты" root. Model indexes carry the raw node
 * pointer, and row() finds a node's position by scanning its parent's children. Every structural
 * change is wrapped in begin/end insert or remove calls so attached views stay in step. An edit
 * from a view does not change a node: setData only emits textEdited, and the text changes later
 * through setText.
 */
#include "projects/projecttree.h"

int ProjectNode::row() const
{
    // m_top has no parent and reports row 0.
    if (!parent)
        return 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this)
            return int(i);
    }
    // Reached only for a node its parent does not list; it then reads as row 0.
    return 0;
}

ProjectTree::ProjectTree(QObject *parent) : QAbstractItemModel(parent)
{
    auto root = std::make_unique<ProjectNode>();
    root->kind = KindRoot;
    root->text = QStringLiteral("Проекты");
    // With m_top as the root's parent, parent() of the root maps to an invalid index, which a view
    // reads as a top-level item.
    root->parent = &m_top;
    m_top.children.push_back(std::move(root));
}

ProjectTree::~ProjectTree() = default;

void ProjectTree::clear()
{
    removeChildren(rootIndex());
}

QModelIndex ProjectTree::rootIndex() const
{
    // The root is always child 0 of m_top: the constructor puts it there and removeNode refuses to
    // remove it.
    return createIndex(0, 0, m_top.children.front().get());
}

ProjectNode *ProjectTree::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ProjectNode *>(index.internalPointer()) : nullptr;
}

int ProjectTree::kind(const QModelIndex &index) const
{
    const ProjectNode *n = node(index);
    return n ? n->kind : -1;
}

QString ProjectTree::text(const QModelIndex &index) const
{
    const ProjectNode *n = node(index);
    return n ? n->text : QString();
}

QModelIndex ProjectTree::indexOf(const ProjectNode *n) const
{
    // m_top stands for the invisible top of the model, so it maps to an invalid index.
    return n && n != &m_top ? createIndex(n->row(), 0, const_cast<ProjectNode *>(n)) : QModelIndex();
}

QModelIndex ProjectTree::addChild(const QModelIndex &parent, int kind, const QString &text)
{
    ProjectNode *p = node(parent);
    if (!p)
        return {};
    // New children always go at the end, so the new row equals the old child count.
    const int row = int(p->children.size());
    beginInsertRows(parent, row, row);
    auto child = std::make_unique<ProjectNode>();
    child->kind = kind;
    child->text = text;
    child->parent = p;
    p->children.push_back(std::move(child));
    endInsertRows();
    return index(row, 0, parent);
}

void ProjectTree::removeNode(const QModelIndex &index)
{
    ProjectNode *n = node(index);
    // Refusing the root keeps rootIndex pointing at a live node.
    if (!n || n->kind == KindRoot)
        return;
    const int row = n->row();
    beginRemoveRows(index.parent(), row, row);
    // Erasing the unique_ptr frees the node and its whole subtree, so indexes into that subtree
    // must not be used afterwards.
    n->parent->children.erase(n->parent->children.begin() + row);
    endRemoveRows();
}

void ProjectTree::removeChildren(const QModelIndex &index)
{
    ProjectNode *n = node(index);
    if (!n || n->children.empty())
        return;
    beginRemoveRows(index, 0, int(n->children.size()) - 1);
    // clear() calls this on the root, leaving only "Проекты".
    n->children.clear();
    endRemoveRows();
}

void ProjectTree::setText(const QModelIndex &index, const QString &text)
{
    if (ProjectNode *n = node(index)) {
        n->text = text;
        Q_EMIT dataChanged(index, index);
    }
}

void ProjectTree::setPathIniNote(const QModelIndex &index, const QString &note)
{
    if (ProjectNode *n = node(index)) {
        n->pathIniNote = note;
        Q_EMIT dataChanged(index, index);
    }
}

QString ProjectTree::pathIniNote(const QModelIndex &index) const
{
    const ProjectNode *n = node(index);
    return n ? n->pathIniNote : QString();
}

QModelIndex ProjectTree::child(const QModelIndex &parent, const QString &text) const
{
    const ProjectNode *p = node(parent);
    if (!p)
        return {};
    for (const auto &c : p->children) {
        if (c->text == text)
            return indexOf(c.get());
    }
    return {};
}

bool ProjectTree::hasTwin(const QModelIndex &parent, const QString &text, const QModelIndex &except) const
{
    const ProjectNode *p = node(parent);
    if (!p)
        return false;
    for (const auto &c : p->children) {
        // The match ignores letter case. except lets a rename test a new text against the siblings
        // without matching the node itself.
        if (c.get() != node(except) && c->text.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QModelIndex> ProjectTree::allNodes() const
{
    QList<QModelIndex> out{rootIndex()};
    // Breadth-first: the list grows while it is walked, giving the root, then its children, then
    // their children.
    for (qsizetype i = 0; i < out.size(); ++i) {
        for (const auto &c : node(out.at(i))->children)
            out.append(indexOf(c.get()));
    }
    return out;
}

bool ProjectTree::hasDevice(const QString &name) const
{
    for (const QModelIndex &i : allNodes()) {
        // Walks every node of the tree on each call.
        if (kind(i) == KindDevice && text(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QModelIndex> ProjectTree::devicesBelow(const QModelIndex &index) const
{
    QList<QModelIndex> out;
    const ProjectNode *n = node(index);
    if (!n)
        return out;
    // Depth-first pre-order: a device comes before anything below it.
    if (n->kind == KindDevice)
        out.append(index);
    for (const auto &c : n->children)
        out.append(devicesBelow(indexOf(c.get())));
    return out;
}

QString ProjectTree::NodePath(const QModelIndex &index, DevicePlaceNames *names) const
{
    QString path;
    // Walks from the node up to the root, stopping before it, and prepends each name: object A,
    // substation B, device C give "A/B/C/". Fields of names whose kind is not on the path are left
    // untouched.
    for (const ProjectNode *n = node(index); n && n->kind != KindRoot; n = n->parent) {
        path.prepend(n->text + QLatin1Char('/'));
        if (!names)
            continue;
        switch (n->kind) {
        case KindObject: names->object = n->text; break;
        case KindSubstation: names->substation = n->text; break;
        case KindConnection: names->connection = n->text; break;
        case KindDevice: names->device = n->text; break;
        default: break;
        }
    }
    return path;
}

QModelIndex ProjectTree::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An invalid parent means the top level, whose only child is the root.
    const ProjectNode *p = parent.isValid() ? node(parent) : &m_top;
    if (!p || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex ProjectTree::parent(const QModelIndex &child) const
{
    const ProjectNode *n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int ProjectTree::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const ProjectNode *p = parent.isValid() ? node(parent) : &m_top;
    return p ? int(p->children.size()) : 0;
}

int ProjectTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ProjectTree::data(const QModelIndex &index, int role) const
{
    const ProjectNode *n = node(index);
    if (!n)
        return {};
    // The same text serves the display and the in-place editor.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return n->text;
    if (role == KindRole)
        return n->kind;
    if (role == MismatchRole)
        return !n->pathIniNote.isEmpty();
    // The tooltip appears only on a node whose note is set.
    if (role == Qt::ToolTipRole && !n->pathIniNote.isEmpty())
        return QStringLiteral("Path.ini не совпадает с папками устройства:\n") + n->pathIniNote;
    return {};
}

bool ProjectTree::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const ProjectNode *n = node(index);
    // Returns true even when the text is unchanged, which closes the editor without a signal.
    if (!n || role != Qt::EditRole || !m_editable)
        return false;
    const QString text = value.toString();
    // The node keeps its old text here; whoever handles textEdited decides and calls setText.
    if (text != n->text)
        Q_EMIT textEdited(index, n->text, text);
    return true;
}

Qt::ItemFlags ProjectTree::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The root and devices are never editable in place; objects, substations and connections are,
    // but only while m_editable is set.
    if (m_editable && kind(index) != KindRoot && kind(index) != KindDevice)
        f |= Qt::ItemIsEditable;
    return f;
}
