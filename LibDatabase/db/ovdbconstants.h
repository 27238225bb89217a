#pragma once

namespace Orvalin {

// The texts that the database's files and containers share. Compile-time constants, so they are
// valid whatever order the modules are initialised in.
inline constexpr char OvDB_Magic[] = "OvDatabase:7685"; // first line of every database stream
inline constexpr char OvDB_VersionTag[] = "Version";
inline constexpr char OvDB_TransactionTag[] = "Transaction"; // opens a journal batch
inline constexpr char OvDB_ObjectTag[] = "O:";
inline constexpr char OvDB_DatabaseTag[] = "DB";          // the database object's container tag
inline constexpr char OvDB_PartialSuffix[] = ".bpu";      // the journal
inline constexpr char OvDB_BaseSuffix[] = ".ovdbbase";    // the base copy
inline constexpr char OvDB_IndexSuffix[] = ".ovdbindex";  // the transaction index
inline constexpr char OvDB_NewSuffix[] = ".new";          // written first by a complete save
inline constexpr char OvDB_OldSuffix[] = ".old";          // the previous file during a save
inline constexpr char OvDB_BackupSuffix[] = ".bk";        // then the backup's number
inline constexpr char OvDB_IgnoredSuffix[] = ".ignored-"; // a journal a session did not load
inline constexpr char OvDB_LockSuffix[] = ".lock";        // held while open for writing
inline constexpr char OvDB_ObjectSpecTag[] = "OS";
inline constexpr char OvDB_DefaultSpec[] = "Default";
inline constexpr char OvDB_TopLevelSpec[] = "TopLevel";
inline constexpr char OvDB_DefaultMemberTag[] = "Object";
inline constexpr char OvDB_QueryTag[] = "QU";

} // namespace Orvalin
