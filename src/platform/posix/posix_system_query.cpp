/*
 * Answers management queries from system.json in the machine folder, or from facts gathered from
 * the running system when that file is absent. Connect loads all answers at once. ExecQuery then
 * picks the JSON objects that match a query and wraps each one in an AnswerObject, which reads
 * properties by name.
 */
#include "platform/posix/posix_system_query.h"

#include "platform/posix/whole_file.h"

namespace olma {
namespace {

class AnswerObject : public SystemObject {
 public:
  explicit AnswerObject(JsonValue object) : object_(std::move(object)) {}
  std::string Text(std::string_view property) const override {
    return PropertyText(object_, property);
  }
  std::int64_t Number(std::string_view property) const override {
    return PropertyNumber(object_, property);
  }

 private:
  JsonValue object_;
};

}  // namespace

void PosixSystemQuery::Connect(std::string_view) {
  // Cleared first so that a Connect that throws leaves no earlier answers behind, and ExecQuery
  // then reports no connection.
  answers_.reset();
  const std::string path = machine_folder_ + "/system.json";
  const WholeFile file = ReadWholeFile(path);
  if (file.missing) {
    answers_ = AnswersFromLiveSystem(live_());
    return;
  }
  if (!file.error.empty()) throw SystemQueryError(file.error);
  try {
    answers_ = AnswersFromJson(file.content);
  } catch (const SystemQueryError& error) {
    // The path is put in front so the message names the file that could not be understood.
    throw SystemQueryError(path + ": " + error.what());
  }
}

std::vector<std::unique_ptr<SystemObject>> PosixSystemQuery::ExecQuery(std::string_view query) {
  if (!answers_) throw SystemQueryError("no connection to the management service");
  std::vector<std::unique_ptr<SystemObject>> objects;
  for (JsonValue& object : ObjectsForQuery(*answers_, query)) {
    objects.push_back(std::make_unique<AnswerObject>(std::move(object)));
  }
  return objects;
}

}  // namespace olma
