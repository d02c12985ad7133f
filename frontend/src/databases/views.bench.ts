// Rules of the chart and the CSV import at the sizes they must handle: a chart over 10,000 rows
// (target: under 100 ms) and a CSV of 10,000 rows x 10 columns parsed with its types inferred
// (target: under 1 s). Run: npx vitest bench --run src/databases/views.bench.ts
import { bench, describe } from 'vitest';
import { buildChartData } from './views/chart/chartRules';
import { dataFields, detectDecimalSeparator, inferColumnType, parseCsv } from './csv/csv';

let seed = 7;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = <T>(xs: readonly T[]) => xs[Math.floor(random() * xs.length)]!;

const options = Array.from({ length: 12 }, (_, i) => ({ id: `o${i}`, label: `Region ${i}`, color: 'blue' }));
const properties = [
  { id: 'region', name: 'Region', type: 'select', config: { options } },
  { id: 'amount', name: 'Amount', type: 'number', config: {} },
  { id: 'when', name: 'When', type: 'date', config: {} },
  { id: 'tax', name: 'Tax', type: 'formula', config: { formula: '{amount} * 0.2' } },
];
const rows = Array.from({ length: 10_000 }, (_, i) => ({
  cells: {
    region: pick(options).id,
    amount: Math.round(random() * 1000),
    when: { start: `2024-0${1 + (i % 9)}-1${i % 10}` },
  },
}));

describe('chart over 10,000 rows', () => {
  bench('group by a select, sum a number, sorted by the sum', () => {
    buildChartData(rows, properties, 'region', 'amount', 'sum', [{ property_id: 'amount', direction: 'desc' }]);
  });
  bench('group by a date, average a formula', () => {
    buildChartData(rows, properties, 'when', 'tax', 'avg', []);
  });
});

const header = ['Name', 'Qty', 'Price', 'Done', 'Email', 'Site', 'Day', 'Tags', 'Status', 'Note'];
const csvText = [
  header.join(','),
  ...Array.from({ length: 10_000 }, (_, i) =>
    [
      `Item ${i}`,
      String(i % 97),
      `${i % 50},${i % 100}`,
      i % 2 ? 'yes' : 'no',
      `user${i}@example.test`,
      `https://example.test/${i}`,
      `2024-03-${String(1 + (i % 28)).padStart(2, '0')}`,
      `"${pick(['red', 'blue', 'green'])}, ${pick(['red', 'blue', 'green'])}"`,
      pick(['Open', 'Closed', 'Waiting']),
      `"A note, with ""quotes"" ${i}"`,
    ].join(','),
  ),
].join('\n');

describe('CSV of 10,000 rows x 10 columns', () => {
  bench('parse, detect the separator and infer every column type', () => {
    const [, ...data] = parseCsv(csvText);
    const separator = detectDecimalSeparator(dataFields(data));
    for (let c = 0; c < header.length; c++)
      inferColumnType(
        data.map((r) => r[c] ?? ''),
        separator,
      );
  });
});
