/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  darkMode: 'class',
  theme: {
    extend: {
      // The looping decorations step instead of moving smoothly. Without a GPU every change of one
      // of them redraws the whole window, and a smooth loop changes it at the display's rate (about
      // two cores for as long as it is shown: a spinner while something loads, the ring while a
      // collaborator types). Each step is one redraw. index.css holds them still while the window
      // is away.
      animation: {
        // The ring spreads and fades in three steps a second.
        ping: 'ping 1s steps(2, end) infinite',
        // Dim for a second, bright for a second: skeleton bars, status dots, the update logo. Dim
        // at once, so that a pulse shorter than a step (the credit bar's) still shows.
        pulse: 'pulse 2s steps(1, start) infinite',
        // An eighth of a turn at a time, a turn a second.
        spin: 'spin 1s steps(8, end) infinite',
      },
      colors: {
        ink: {
          25: 'rgb(253 252 251 / <alpha-value>)',
          50: 'rgb(249 248 246 / <alpha-value>)',
          100: 'rgb(238 236 234 / <alpha-value>)',
          150: 'rgb(230 228 224 / <alpha-value>)',
          200: 'rgb(222 218 213 / <alpha-value>)',
          300: 'rgb(202 198 191 / <alpha-value>)',
          400: 'rgb(169 164 156 / <alpha-value>)',
          500: 'rgb(131 126 118 / <alpha-value>)',
          600: 'rgb(94 90 83 / <alpha-value>)',
          700: 'rgb(65 62 56 / <alpha-value>)',
          800: 'rgb(43 41 37 / <alpha-value>)',
          900: 'rgb(28 26 23 / <alpha-value>)',
        },
      },
      fontFamily: {
        // Colour emoji fonts last, so page icons and templates never fall back to empty boxes.
        sans: [
          'Inter',
          'system-ui',
          '-apple-system',
          'Segoe UI',
          'sans-serif',
          'Apple Color Emoji',
          'Segoe UI Emoji',
          'Noto Color Emoji',
        ],
        mono: ['ui-monospace', 'SFMono-Regular', 'Menlo', 'Consolas', 'Liberation Mono', 'monospace'],
      },
      boxShadow: {
        soft: '0 1px 2px rgb(16 15 13 / 0.04), 0 1px 3px rgb(16 15 13 / 0.04)',
        card: '0 1px 3px rgb(16 15 13 / 0.06), 0 4px 12px rgb(16 15 13 / 0.05)',
        elevated: '0 4px 12px rgb(16 15 13 / 0.08), 0 12px 32px rgb(16 15 13 / 0.08)',
        modal: '0 12px 32px rgb(16 15 13 / 0.14), 0 32px 80px rgb(16 15 13 / 0.18)',
      },
    },
  },
  plugins: [],
};
