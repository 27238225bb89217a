#pragma once

// The one ordered table of error codes: a code's number is its position here, so numbers never
// depend on the order in which modules are initialised. Each row is the code's name (also the name
// of its constant) and its message. Groups, in order: the core codes, threads, the class registry,
// the query engine, object locking, the object database, the parameter system; later codes
// follow at the end.
#define OV_ERR_CODE_TABLE(X)                                                                       \
    X(OvErrC_ok, "Success.")                                                                       \
    X(OvErrC_okEndOfFile, "Reached the end of the file.")                                          \
    X(OvErrC_okEndOfRecord, "Reached the end of the current record.")                              \
    X(OvErrC_okFileChanged, "The file was changed.")                                               \
    X(OvErrC_okFileNotChanged, "The file was not changed.")                                        \
    X(OvErrC_okOK, "The user pressed the OK button.")                                              \
    X(OvErrC_okCancel, "The used pressed the Cancel button.")                                      \
    X(OvErrC_okShutdown, "The user pressed the Shutdown button.")                                  \
    X(OvErrC_okFinished, "The operation is complete.")                                             \
    X(OvErrC_okNotFinished, "The operation is not complete.")                                      \
    X(OvErrC_okSucceeded, "The operation succeeded.")                                              \
    X(OvErrC_okFailed, "The operation failed.")                                                    \
    X(OvErrC_okHandled, "The error was handled by one of the error handlers.")                     \
    X(OvErrC_Error, "Error.")                                                                      \
    X(OvErrC_Assert, "Assertion failure.")                                                         \
    X(OvErrC_StringNull, "The supplied string pointer was null.")                                  \
    X(OvErrC_StringBounds, "The position is outside the length of the string.")                    \
    X(OvErrC_StringFormat, "The string contains unknown characters.")                              \
    X(OvErrC_ArrayBounds, "The supplied array index is out of bounds.")                            \
    X(OvErrC_ArrayFull, "The array is already full.")                                              \
    X(OvErrC_ArrayEmpty, "The array contains no records.")                                         \
    X(OvErrC_ArrayWrongLength, "The array is the wrong length for the current operation.")         \
    X(OvErrC_MapCorrupt, "The map refers to a record that does not exist.")                        \
    X(OvErrC_NullPointer, "Null pointer supplied.")                                                \
    X(OvErrC_NullSingleton, "The requested singleton has not been set up.")                        \
    X(OvErrC_DynamicCast, "Dynamic cast failed.")                                                  \
    X(OvErrC_CaseMissing, "One of the case options is not handled.")                               \
    X(OvErrC_UnknownReturnCode, "Not a recognised return code from the function.")                 \
    X(OvErrC_VirtualOverride, "This function should be overridden the derived class.")             \
    X(OvErrC_InvalidState, "This object is currently in an invalid state.")                        \
    X(OvErrC_InvalidValue, "This object has an invalid value.")                                    \
    X(OvErrC_RecordEdited, "There is already a record being edited.")                              \
    X(OvErrC_RecordNotEdited, "There are no records being edited.")                                \
    X(OvErrC_FileName, "The supplied file name is invalid.")                                       \
    X(OvErrC_FileOpen, "Could not open the requested file.")                                       \
    X(OvErrC_FileCreate, "Could not create the requested file.")                                   \
    X(OvErrC_FileRename, "Could not rename the requested file.")                                   \
    X(OvErrC_FileDelete, "Could not delete the requested file.")                                   \
    X(OvErrC_FileExists, "The file to write already exists.")                                      \
    X(OvErrC_FileNotExist, "The requested files does not exist.")                                  \
    X(OvErrC_FileAlreadyOpen, "The file to read is already open.")                                 \
    X(OvErrC_FileNotOpen, "The requested file has not been opened yet.")                           \
    X(OvErrC_FileRead, "Could not read from the file.")                                            \
    X(OvErrC_FileWrite, "Could not write to the file.")                                            \
    X(OvErrC_FileClose, "Could not close the file.")                                               \
    X(OvErrC_FileLineInvalid, "The current line from the file is invalid.")                        \
    X(OvErrC_FileLineTooShort, "Expected more data on the supplied file line.")                    \
    X(OvErrC_FileTooShort, "Expected more records in the file.")                                   \
    X(OvErrC_FileInvalid, "The file contained unrecognised information.")                          \
    X(OvErrC_FileMissingRecord, "The requested record is missing from the file.")                  \
    X(OvErrC_OutOfMemory, "The system has run out of memory.")                                     \
    X(OvErrC_ProcessStart, "Could not start a new thread or process.")                             \
    X(OvErrC_EnvVar, "An environment variable has not been set.")                                  \
    X(OvErrC_ThreadStart, "Could not start a new thread.")                                         \
    X(OvErrC_ObjectFuncNotRegistered, "The object creator function has not been registered.")      \
    X(OvErrC_ObjectUnknown, "Could not find a reference to the supplied object name.")             \
    X(OvErrC_ObjectNotRegistered, "That object has not been registered in the object database.")   \
    X(OvErrC_MissingObjectType, "Object type missing from the query.")                             \
    X(OvErrC_ObjectNotLocked, "Attempting to edit a record that is not locked.")                   \
    X(OvErrC_ObjectLocked, "The specified record is locked elsewhere.")                            \
    X(OvErrC_NotADatabase, "The specified file is not a OvDatabase file.")                         \
    X(OvErrC_InvalidDatabaseVersion, "The database file version is not recognised.")               \
    X(OvErrC_ObjectIdNotFound, "Could not find the specified object ID in the database.")          \
    X(OvErrC_CorruptDatabase, "Corrupt database file.")                                            \
    X(OvErrC_DatabaseNotLoaded, "No database file loaded.")                                        \
    X(OvErrC_DatabaseReadOnly, "Database opened read-only.")                                       \
    X(OvErrC_DatabaseAlreadyLoaded, "Database file already loaded.")                               \
    X(OvErrC_WrongAppType, "Database file for different application type.")                        \
    X(OvErrC_InvalidObjectSpec, "Cannot use that object spec with this type of object.")           \
    X(OvErrC_UnfilledVariables, "Not all variables have been filled in.")                          \
    X(OvErrC_ExtraVariables, "This object has extra un-needed variables.")                         \
    X(OvErrC_InvalidChild, "This object type cannot have a child of that type.")                   \
    X(OvErrC_ParamAmbiguous, "Ambiguous parameter specification.")                                 \
    X(OvErrC_ParamInvalid, "Invalid parameter specification.")                                     \
    X(OvErrC_ParamMissing, "Missing parameter.")                                                   \
    X(OvErrC_okNotHandled, "The supplied parameter was not handled in this context.")              \
    X(OvErrC_DatabaseOpenElsewhere, "The database file is open for writing elsewhere.")            \
    X(OvErrC_SideFileRefused, "A side file of the database file cannot be used.")
