// Entry module: the shared client and the messages are set up at load, then the shell renders
// into #root, replacing the start-up skeleton.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { QueryClientProvider } from '@tanstack/react-query';
import { BrowserRouter } from 'react-router-dom';
import './api/client';
import { setupI18n } from './i18n';
import { queryClient } from './app/queryClient';
import { answerCloseRequests } from './app/flushRegistry';
import { pauseLoopsWhileAway } from './app/awayPause';
import App from './App';
import './index.css';

const languageReady = setupI18n();
answerCloseRequests();
pauseLoopsWhileAway();
if (import.meta.env.MODE === 'e2e') void import('./app/testHooks').then((m) => m.installTestHooks());

void languageReady.then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <BrowserRouter>
          <App />
        </BrowserRouter>
      </QueryClientProvider>
    </StrictMode>,
  ),
);
