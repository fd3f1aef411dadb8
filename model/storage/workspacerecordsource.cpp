/*
 * Holds one process-wide source pointer, null until setInstance stores one; replacing it does not
 * delete the previous source.
 */
#include "model/storage/workspacerecordsource.h"

namespace {
WorkspaceRecordSource*& registered()
{
    static WorkspaceRecordSource* source = nullptr;
    return source;
}
} // namespace

WorkspaceRecordSource* WorkspaceRecordSource::instance() { return registered(); }
void WorkspaceRecordSource::setInstance(WorkspaceRecordSource* source) { registered() = source; }
