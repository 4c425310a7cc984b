/*
 * Lists one kind of record, topics, tags or authors, as editable blocks, with the kind choosing
 * the texts, the source list and the model calls. refresh() reads the identifiers from the site,
 * notes where each one first stands, and passes the distinct ones to KeyedRows, for which the
 * constructor supplies a function that makes a block. A block keeps just its identifier and looks
 * the record up again at every read, so nothing points into the site's lists between calls. Edits
 * go to the model by the same identifier.
 */
#include "app/settings/TaxonomySection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/settings/SettingsControls.h"
#include "app/widgets/FormRows.h"
#include "app/widgets/GroupedForm.h"
#include "app/widgets/GrowingTextEdit.h"
#include "app/widgets/KeyedRows.h"

namespace loomwright {
namespace {

using Kind = TaxonomySection::Kind;

// The wording and object names that differ by kind. They are untranslated literals, so the widgets
// pass the visible ones through tr().
struct KindTexts {
    const char* objectName;
    const char* caption;
    const char* add;
    const char* addName;
    const char* empty;
    const char* remove;
};

KindTexts textsOf(Kind kind) {
    switch (kind) {
    case Kind::topics:
        return {"topics", "Group related articles and create topic pages automatically.", "Add Topic", "addTopic",
                "No topics yet", "Remove Topic"};
    case Kind::tags:
        return {"tags", "Add more specific labels without changing an article's main topic.", "Add Tag", "addTag",
                "No tags yet", "Remove Tag"};
    case Kind::authors:
        return {"authors", "Create author pages and assign one or more authors to an article.", "Add Author",
                "addAuthor", "No authors yet", "Remove Author"};
    }
    return {};
}

// The section's records as the site has them: topics fall back on the tags in projects from
// before topics, and such a project then has no tags of its own.
const std::vector<SiteTag>* tagsOf(const AppModel& model, Kind kind) {
    // Static, so the returned pointer stays valid after the call; callers can then loop over the
    // result without a null check.
    static const std::vector<SiteTag> none;
    if (!model.site()) return &none;
    const LoomwrightSite& site = *model.site();
    // The tags section reads site.tags only if the project has a topics list, even an empty one.
    // Without that list it shows nothing, so records that the topics section took over from the
    // tags don't appear twice.
    return kind == Kind::topics ? &site.resolvedTopics() : site.topics ? &site.tags : &none;
}

}  // namespace

// The noted position is only a hint, since the list may have changed since the last refresh. If
// "b" was noted at 1 and the first record has since been removed, index 1 is past the end or holds
// another identifier, and the answer is null instead of a wrong record.
template <typename Record>
const Record* TaxonomySection::recordWithID(const std::vector<Record>& records, const std::string& id) const {
    const auto found = positions_.find(id);
    if (found == positions_.end() || found->second >= records.size() || records[found->second].id != id)
        return nullptr;
    return &records[found->second];
}

TaxonomySection::TaxonomySection(AppModel& model, Kind kind, QWidget* parent)
    : QWidget(parent), model_(model), kind_(kind) {
    const KindTexts texts = textsOf(kind);
    setObjectName(QString::fromLatin1(texts.objectName));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* caption = GroupedForm::makeNote(tr(texts.caption), this);
    QPushButton* add = SettingsControls::labelledButton(tr(texts.add), "plus", texts.addName, this);
    connect(add, &QPushButton::clicked, this, [this] {
        switch (kind_) {
        case Kind::topics: model_.addTopic(); break;
        case Kind::tags: model_.addTag(); break;
        case Kind::authors: model_.addAuthor(); break;
        }
    });
    column->addWidget(SettingsControls::headerRow(caption, {add}, this));
    empty_ = SettingsControls::emptyText(tr(texts.empty), "noRecords", this);
    column->addWidget(empty_);

    // Makes the block for one identifier. The functions below capture the identifier by value and
    // not a position, because a position changes when an earlier record is removed.
    rows_ = std::make_unique<KeyedRows>(column, 2, [this, texts](const QString& key) {
        const std::string id = key.toStdString();
        auto* block = new QWidget(this);
        block->setObjectName(QStringLiteral("record-") + key);
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        blockColumn->addLayout(line);
        // Shared because the refresh function returned at the end holds it too, which keeps the
        // field table alive after this function returns.
        auto fields = std::make_shared<FormRows>(block);

        // Makes the reading and writing functions for one text field, named by a member pointer,
        // so that name, slug and description share the code. A record that is gone reads as empty
        // text.
        auto tagText = [this, id](const char* name, std::string SiteTag::*field) {
            return FormRow<std::string>{name,
                                        [this, id, field] {
                                            const SiteTag* tag = recordWithID(*tagsOf(model_, kind_), id);
                                            return tag ? tag->*field : std::string();
                                        },
                                        [this, id, field](const std::string& text) {
                                            // Topics and tags have the same record type but
                                            // separate model calls, so the kind must be checked
                                            // here or an edit would go to the wrong list.
                                            if (kind_ == Kind::topics) model_.editTopic(id, field, text);
                                            else model_.editTag(id, field, text);
                                        }};
        };
        // The counterpart for authors, needed because a SiteAuthor member pointer cannot be used
        // on a SiteTag.
        auto authorText = [this, id](const char* name, std::string SiteAuthor::*field) {
            return FormRow<std::string>{name,
                                        [this, id, field] {
                                            const SiteAuthor* author = recordWithID(model_.site()->authors, id);
                                            return author ? author->*field : std::string();
                                        },
                                        [this, id, field](const std::string& text) {
                                            model_.editAuthor(id, field, text);
                                        }};
        };
        const bool authors = kind_ == Kind::authors;
        QLineEdit* name = fields->text(authors ? authorText("recordName", &SiteAuthor::name)
                                               : tagText("recordName", &SiteTag::name),
                                       tr("Name"));
        name->setAccessibleName(tr("Name"));
        line->addWidget(name, 1);
        QLineEdit* slug = fields->text(authors ? authorText("recordSlug", &SiteAuthor::slug)
                                               : tagText("recordSlug", &SiteTag::slug),
                                       tr("URL name"));
        slug->setAccessibleName(tr("URL name"));
        slug->setFixedWidth(160);
        line->addWidget(slug);
        QToolButton* remove = SettingsControls::iconButton(tr(texts.remove), "minus.circle", "removeRecord", block);
        connect(remove, &QToolButton::clicked, this, [this, id] {
            switch (kind_) {
            case Kind::topics: model_.removeTopic(id); break;
            case Kind::tags: model_.removeTag(id); break;
            case Kind::authors: model_.removeAuthor(id); break;
            }
        });
        line->addWidget(remove);

        GrowingTextEdit* text = fields->growingText(authors ? authorText("recordText", &SiteAuthor::bio)
                                                            : tagText("recordText", &SiteTag::description),
                                                    1, 3, authors ? tr("Biography") : tr("Description"));
        text->setAccessibleName(authors ? tr("Biography") : tr("Description"));
        blockColumn->addWidget(text);
        // The website has its own pair of functions, since authorText() accepts plain strings and
        // this field is optional. An absent website shows as an empty field with the "Optional"
        // hint.
        if (authors) {
            QLineEdit* website = fields->text(
                {"recordWebsite",
                 [this, id] {
                     const SiteAuthor* author = recordWithID(model_.site()->authors, id);
                     return author && author->website ? *author->website : std::string();
                 },
                 [this, id](const std::string& typed) { model_.editAuthor(id, &SiteAuthor::website, typed); }},
                tr("Optional"));
            website->setAccessibleName(tr("Website"));
            blockColumn->addWidget(website);
        }
        // The row's refresh takes two numbers that are ignored here: a block finds its record by
        // identifier, so its place in the list does not matter.
        return KeyedRows::Row{block, [fields](int, int) { fields->refresh(); }};
    });
    // Fills the section at once, so a new one does not wait for the next change of the site.
    refresh();
}

// Defined here because the header only declares KeyedRows, and destroying the unique_ptr needs the
// full type.
TaxonomySection::~TaxonomySection() = default;

// Rebuilds the positions and the set of blocks from the site as it is now. With no site the key
// list stays empty, so the empty text shows and no blocks are asked for.
void TaxonomySection::refresh() {
    std::vector<QString> keys;
    if (model_.site()) {
        if (kind_ == Kind::authors) {
            for (const SiteAuthor& author : model_.site()->authors) keys.push_back(QString::fromStdString(author.id));
        } else {
            for (const SiteTag& tag : *tagsOf(model_, kind_)) keys.push_back(QString::fromStdString(tag.id));
        }
    }
    // Two records with one identifier (a project edited by hand) share one block.
    std::vector<QString> unique;
    // The positions must be complete before rows_->show(), because the fields find their records
    // through them.
    positions_.clear();
    for (std::size_t index = 0; index < keys.size(); ++index) {
        // emplace keeps the first position and reports whether the key was new. For identifiers a,
        // b, a the map holds a at 0 and b at 1, and the blocks are a and b.
        if (positions_.emplace(keys[index].toStdString(), index).second) unique.push_back(keys[index]);
    }
    empty_->setVisible(unique.empty());
    rows_->show(unique);
}

}  // namespace loomwright
