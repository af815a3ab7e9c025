/*
 * Edits an .msi database through msi.dll's database functions. PackageDatabase owns one database
 * handle, opened read-only or in direct mode, and every query goes through Run: it prepares a
 * view, fills a parameter record in the order of the "?" markers, executes, and can hand each
 * fetched record with its view to a callback for write-back. Each editor method opens its own
 * PackageDatabase, runs its statements, commits, and lets the handle close when the object leaves
 * scope. ApplyProperties can open the file twice: the component-id pass is committed and closed
 * before the property pass opens it again.
 */
#include "msi/package_edits_win32.h"

#include <functional>
#include <initializer_list>

#include "msi/msi_library_win32.h"
#include "msi/package_values.h"
#include "win32/text.h"

namespace qm::msi {

namespace {

// Strings are read into buffers of this many characters at first.
constexpr DWORD kStringBuffer = 10240;

class PackageDatabase {
 public:
  // Read-only, or direct mode (changes go to the file on commit).
  PackageDatabase(const std::string& path, bool write) {
    const MsiLibrary& msi = Msi();
    // When msi.dll's functions were not all loaded, the handle stays empty, so the object tests
    // false and every caller returns before any statement.
    if (!msi.complete) return;
    LPCSTR mode = write ? MSIDBOPEN_DIRECT : MSIDBOPEN_READONLY;
    // Reset after a failed open, so that a partly set handle never counts as open.
    if (msi.openDatabase(path.c_str(), mode, handle_.Put()) != ERROR_SUCCESS) handle_.Reset();
  }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // Runs a statement with its values as parameters; calls each for every record a
  // query returns (with the view, so that the record can be written back).
  UINT Run(const char* sql, std::initializer_list<std::string> values,
           const std::function<void(MSIHANDLE view, MSIHANDLE record)>& each = {}) {
    const MsiLibrary& msi = Msi();
    MsiHandleOwner view;
    // A statement that cannot be prepared is not executed, and its code is returned; the callers
    // here ignore that code.
    UINT result = msi.openView(handle_.get(), sql, view.Put());
    if (result != ERROR_SUCCESS) return result;
    MsiHandleOwner parameters;
    // With no values, no record is created, and the empty owner's handle goes to execute.
    if (values.size() > 0) {
      parameters = MsiHandleOwner(msi.createRecord(static_cast<UINT>(values.size())));
      // Fields are numbered from 1 in the order of the values; for {value, name} in the UPDATE of
      // SetProperty, field 1 fills `Value` and field 2 the WHERE.
      UINT field = 1;
      for (const std::string& value : values) msi.recordSetString(parameters.get(), field++, value.c_str());
    }
    result = msi.viewExecute(view.get(), parameters.get());
    if (result == ERROR_SUCCESS && each) {
      for (;;) {
        // A fresh owner on each pass releases the previous record once its callback has run.
        MsiHandleOwner record;
        // The end of the rows and a failed fetch both stop the loop alike.
        if (msi.viewFetch(view.get(), record.Put()) != ERROR_SUCCESS) break;
        each(view.get(), record.get());
      }
    }
    // The view is closed even when execute failed; the result is execute's code, never a fetch's.
    msi.viewClose(view.get());
    return result;
  }

  // The first column of every record a query returns.
  std::vector<std::string> Column(const char* sql, std::initializer_list<std::string> values) {
    std::vector<std::string> column;
    Run(sql, values, [&](MSIHANDLE, MSIHANDLE record) { column.push_back(RecordString(record, 1)); });
    return column;
  }

  static std::string RecordString(MSIHANDLE record, UINT field) {
    const MsiLibrary& msi = Msi();
    // On ERROR_MORE_DATA the size comes back without the terminating null, so ++size makes room
    // for it. For a 12000-character value, the first call reports 12000, the buffer becomes 12001
    // and the second call returns 12000.
    std::string text(kStringBuffer, '\0');
    DWORD size = kStringBuffer;
    UINT result = msi.recordGetString(record, field, text.data(), &size);
    if (result == ERROR_MORE_DATA) {
      text.assign(++size, '\0');
      result = msi.recordGetString(record, field, text.data(), &size);
    }
    if (result != ERROR_SUCCESS) return {};
    // Cutting to the returned count drops the unused zero characters.
    text.resize(size);
    return text;
  }

  std::string SummaryString(UINT property) {
    // Zero updates opens the summary for reading only.
    MsiHandleOwner summary = Summary(0);
    if (!summary) return {};
    UINT type = 0;
    INT number = 0;
    FILETIME time{};
    std::string text(kStringBuffer, '\0');
    DWORD size = kStringBuffer;
    UINT result = Msi().summaryGetProperty(summary.get(), property, &type, &number, &time, text.data(), &size);
    if (result == ERROR_MORE_DATA) {
      text.assign(++size, '\0');
      result = Msi().summaryGetProperty(summary.get(), property, &type, &number, &time, text.data(), &size);
    }
    // Only a string-typed property yields text; an integer or time property gives an empty string.
    if (result != ERROR_SUCCESS || type != VT_LPSTR) return {};
    text.resize(size);
    return text;
  }

  void SetSummary(UINT property, const std::string* text, INT number) {
    // Room for exactly one update: each call sets one property and persists it.
    MsiHandleOwner summary = Summary(1);
    if (!summary) return;
    // With null text, number is written as an integer; with text, number is passed but the type is
    // string.
    UINT type = text ? VT_LPSTR : VT_I4;
    Msi().summarySetProperty(summary.get(), property, type, number, nullptr, text ? text->c_str() : nullptr);
    // Persist writes the summary stream; in direct mode the file still needs Commit.
    Msi().summaryPersist(summary.get());
  }

  void Commit() { Msi().databaseCommit(handle_.get()); }

 private:
  // updates is how many properties may be changed through this handle; on failure the owner is
  // emptied, so the callers test it.
  MsiHandleOwner Summary(UINT updates) {
    MsiHandleOwner summary;
    if (Msi().getSummaryInformation(handle_.get(), nullptr, updates, summary.Put()) != ERROR_SUCCESS) summary.Reset();
    return summary;
  }

  MsiHandleOwner handle_;
};

void SetProperty(PackageDatabase& db, const std::string& name, const std::string& value) {
  // The insert fails when the property exists; the update then sets it.
  db.Run("INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )", {name, value});
  // Both statements always run, so after a successful insert the update writes the same value
  // again; each return code is ignored.
  db.Run("UPDATE `Property` SET `Value`=? WHERE `Property`=?", {value, name});
}

}  // namespace

bool Win32PackageEditor::ApplyProperties(const std::string& package, const PropertyEdits& edits) {
  bool regenerated = false;
  // Each Component row gets a new GUID, written back through the view with MSIMODIFY_UPDATE on the
  // fetched record. This database is committed and closed at the end of this block, before the
  // property pass opens the file.
  if (edits.newInstance && edits.regenerateComponentIds) {
    PackageDatabase db(package, true);
    if (db) {
      db.Run("SELECT `ComponentId` FROM `Component`", {}, [](MSIHANDLE view, MSIHANDLE record) {
        std::string guid = win32::NewGuid();
        // A row whose new GUID could not be made keeps its old id.
        if (guid.empty()) return;
        Msi().recordSetString(record, 1, guid.c_str());
        Msi().viewModify(view, MSIMODIFY_UPDATE, record);
      });
      db.Commit();
      // Set once the database opened, whether or not any row was changed.
      regenerated = true;
    }
  }
  // With nothing to write, the file is not opened a second time; the result only tells whether the
  // ids were regenerated.
  if (edits.assignments.empty() && edits.hiddenNames.empty()) return regenerated;
  PackageDatabase db(package, true);
  if (!db) return regenerated;
  for (size_t i = 0; i < edits.assignments.size(); ++i) {
    const PropertyAssignment& a = edits.assignments[i];
    // The package code and ProductCode are written just before the last assignment, so only when
    // there is at least one assignment.
    if (i + 1 == edits.assignments.size() && edits.newInstance) {
      db.SetSummary(kSummaryPackageCode, &edits.revisionCode, 0);
      db.Run("UPDATE `Property` SET `Value`=? WHERE `Property`='ProductCode'", {edits.productCode});
    }
    // Names go in as given; only the value is turned into the package's form.
    SetProperty(db, a.name, PackageValue(a.value));
  }
  if (!edits.hiddenNames.empty()) {
    std::vector<std::string> existing =
        db.Column("SELECT `Value` FROM `Property` WHERE `Property`=?", {"MsiHiddenProperties"});
    SetProperty(db, "MsiHiddenProperties",
                MergeHiddenProperties(existing.empty() ? std::string() : existing.front(), edits.hiddenNames));
  }
  // One commit covers the assignments and the hidden list.
  db.Commit();
  return regenerated;
}

void Win32PackageEditor::SetPlatform(const std::string& package, const std::string& bitnessMode) {
  PackageDatabase db(package, true);
  if (!db) return;
  // An unreadable template gives "" for both parts; with mode "x64" the text becomes "x64;", and
  // the component pass runs because "" differs.
  auto [platform, languages] = SplitTemplate(db.SummaryString(kSummaryTemplate));
  std::string wanted = PlatformFor(bitnessMode);
  // Only the platform part changes: "Intel;1033" with mode "x64" becomes "x64;1033".
  std::string text = wanted + ";" + languages;
  db.SetSummary(kSummaryTemplate, &text, 0);
  if (platform != wanted) {
    // Attributes are recomputed only when the platform actually changes; rows with a null
    // Attributes are passed over.
    db.Run("SELECT `Attributes` FROM `Component`", {}, [&](MSIHANDLE view, MSIHANDLE record) {
      int attributes = Msi().recordGetInteger(record, 1);
      if (attributes == MSI_NULL_INTEGER) return;
      Msi().recordSetInteger(record, 1, ComponentAttributesFor(attributes, bitnessMode));
      Msi().viewModify(view, MSIMODIFY_UPDATE, record);
    });
  }
  db.Commit();
}

void Win32PackageEditor::MarkNoElevation(const std::string& package) {
  PackageDatabase db(package, true);
  if (!db) return;
  // The word count is written as an integer (null text).
  db.SetSummary(kSummaryWordCount, nullptr, kNoElevationWordCount);
  db.Commit();
}

void ApplyTranslatedTexts(const std::string& package, const std::vector<ShortcutText>& shortcuts,
                          const std::vector<FileTypeText>& fileTypes) {
  if (shortcuts.empty() && fileTypes.empty()) return;
  PackageDatabase db(package, true);
  if (!db) return;
  for (const ShortcutText& s : shortcuts) {
    // Rows are matched by `Directory_`, so every shortcut in that directory gets the same name and
    // description.
    db.Run("UPDATE `Shortcut` SET `Name`=? WHERE `Directory_`=?", {s.name, s.directoryKey});
    db.Run("UPDATE `Shortcut` SET `Description`=? WHERE `Directory_`=?", {s.description, s.directoryKey});
  }
  for (const FileTypeText& f : fileTypes) {
    // The description is set while the row still has its old ProgId; after the rename below, the
    // old id no longer matches.
    db.Run("UPDATE `ProgId` SET `Description`=? WHERE `ProgId`=?", {f.description, f.progId});
    db.Run("UPDATE `ProgId` SET `ProgId`=? WHERE `ProgId`=?", {f.translatedProgId, f.progId});
  }
  db.Commit();
}

}  // namespace qm::msi
