// The storage reply, sorting and deletion of the files screen.
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { apiClient, messageOf, type FileRecord, type Storage } from '../api';
import { currentLanguage } from '../i18n';
import { toast } from '../stores/toastStore';
import { DEFAULT_SORT, nextSort, sortFiles, type FileSort, type SortColumn } from './filesRules';

export function useFiles() {
  const { t } = useTranslation('files');
  const [storage, setStorage] = useState<Storage | null>(null);
  const [loading, setLoading] = useState(true);
  const [deletingId, setDeletingId] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<FileRecord | null>(null);
  const [sort, setSort] = useState<FileSort>(DEFAULT_SORT);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setStorage(await apiClient.getStorage());
    } catch (error) {
      toast.error(messageOf(error) || t('failedToLoad'));
    } finally {
      setLoading(false);
    }
  }, [t]);

  useEffect(() => {
    void load();
  }, [load]);

  const confirmDelete = async () => {
    const file = pendingDelete;
    setPendingDelete(null);
    if (!file) return;
    setDeletingId(file.id);
    try {
      await apiClient.deleteFile(file.id);
      toast.success(t('fileDeleted'));
      await load();
    } catch (error) {
      toast.error(messageOf(error) || t('failedToDelete'));
    } finally {
      setDeletingId(null);
    }
  };

  return {
    storage,
    loading,
    files: storage ? sortFiles(storage.files, sort, currentLanguage()) : [],
    sort,
    sortBy: (column: SortColumn) => setSort((s) => nextSort(s, column)),
    refresh: load,
    deletingId,
    pendingDelete,
    askDelete: setPendingDelete,
    confirmDelete,
    cancelDelete: () => setPendingDelete(null),
  };
}
